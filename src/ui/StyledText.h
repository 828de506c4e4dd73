#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace mirelto {

// One run of styled text: what the highlighters and renderers produce, and
// what the views draw as it is.
struct TextRun {
    QString text;
    QFont font;
    QColor color;
    std::optional<QColor> background;
    // Extra space after every character, in points.
    double tracking = 0;
};

using StyledText = std::vector<TextRun>;

namespace StyledTextKit {

QString plain(const StyledText& runs);

// Lays the runs out as one paragraph wrapped at `width` and draws it with its
// top left at `origin`; returns the height used.
double draw(QPainter& painter, const StyledText& runs, QPointF origin, double width,
            Qt::Alignment alignment = Qt::AlignLeft);
// The height the paragraph takes at `width`.
double height(const StyledText& runs, double width);

} // namespace StyledTextKit

} // namespace mirelto
