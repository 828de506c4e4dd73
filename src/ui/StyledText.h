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
// top left at `origin`; returns the height used. With `maxLines` above 0 a
// longer paragraph is cut after that many lines and ends with "…".
double draw(QPainter& painter, const StyledText& runs, QPointF origin, double width,
            Qt::Alignment alignment = Qt::AlignLeft, int maxLines = 0);
// The height the paragraph takes at `width`.
double height(const StyledText& runs, double width, int maxLines = 0);
// The runs cut to what `maxLines` lines at `width` hold, ending with "…";
// the runs unchanged when they fit.
StyledText fitLines(const StyledText& runs, double width, int maxLines);

} // namespace StyledTextKit

} // namespace mirelto
