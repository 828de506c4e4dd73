/*
 * Lays out and draws a snippet box, one highlighted row per line. height() and paint() walk the
 * lines with the same styling, width and gaps, so a change to the row layout in one needs the same
 * change in the other.
 */
#include "ui/CodeBlock.h"

#include "ui/AppearanceSettings.h"
#include "ui/CodeHighlight.h"
#include "ui/StyledText.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace mirelto::CodeBlock {

QString copyText(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

double height(const QStringList& lines, double size, double textWidth)
{
    double h = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Gaps stand between rows only: three rows of 16 take 3 * 16 + 2 * 4 + 2 * 9 = 74, and an
        // empty list leaves just the padding, 18.
        if (i > 0)
            h += kRowSpacing;
        h += StyledTextKit::height(CodeHighlight::attributed(lines[i], size), textWidth);
    }
    return h + 2 * kPaddingY;
}

void paint(QPainter& painter, const QRectF& rect, const QStringList& lines, double size, double textWidth)
{
    const bool dark = Theme::settings().palette().dark;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(rect, kRadius, kRadius);
    painter.fillPath(plate, dark ? QColor(0, 0, 0, qRound(0.35 * 255)) : QColor(0, 0, 0, qRound(0.06 * 255)));
    // The rim sits inside the edge, so it is stroked half a point inwards.
    const QRectF rimRect = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath rim;
    // The radius shrinks by the same half point, which keeps the rim's corners concentric with the
    // plate's.
    rim.addRoundedRect(rimRect, kRadius - 0.5, kRadius - 0.5);
    painter.setPen(QPen(dark ? QColor(255, 255, 255, qRound(0.08 * 255)) : QColor(0, 0, 0, qRound(0.07 * 255)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rim);
    double y = rect.top() + kPaddingY;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            y += kRowSpacing;
        y += StyledTextKit::draw(painter, CodeHighlight::attributed(lines[i], size), QPointF(rect.left() + kPaddingX, y),
                                 textWidth);
    }
    painter.restore();
}

} // namespace mirelto::CodeBlock
