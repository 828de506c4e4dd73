#pragma once

#include <QHash>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QXmlStreamAttributes>

#include <vector>

namespace mirelto {

// One drawable shape of a built-in illustration, in drawing units of the
// 200 × 150 area.
struct ArtElement {
    QPainterPath path;
    // "line" when the class attribute names no style.
    QString style = QStringLiteral("line");
    // Empty when the class attribute names no motion.
    QString motion;
    // Rotations and scalings of the motion happen about this point.
    QPointF origin;
    double opacity = 1;
};

// Receives the start tags of one fragment and keeps its shapes in order.
class ArtParser {
public:
    // Appends at most one element: for "path", "rect", "circle" and "ellipse".
    void startElement(QStringView tag, const QXmlStreamAttributes& attributes);

    // Reads a whole text, keeping what came before any malformed part.
    void read(const QByteArray& xml);

    std::vector<ArtElement> items;

    // The eight motion classes.
    static bool isMotion(QStringView name);
};

// The element lists of the built-in illustrations, read on first use and
// kept for the life of the process.
namespace ArtLibrary {

// The elements of a name in drawing order; empty for an unknown name.
const std::vector<ArtElement>& elements(const QString& name);

// How many fragments were read so far; for tests.
int reads();

} // namespace ArtLibrary

} // namespace mirelto
