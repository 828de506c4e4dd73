#include "ui/StyledText.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace mirelto::StyledTextKit {

namespace {

QList<QTextLayout::FormatRange> formats(const StyledText& runs, QString* text)
{
    QList<QTextLayout::FormatRange> ranges;
    for (const auto& run : runs) {
        QTextLayout::FormatRange range;
        range.start = int(text->size());
        range.length = int(run.text.size());
        QFont font = run.font;
        if (run.tracking != 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, run.tracking);
        range.format.setFont(font);
        range.format.setForeground(run.color);
        if (run.background)
            range.format.setBackground(*run.background);
        ranges.append(range);
        *text += run.text;
    }
    return ranges;
}

double layOut(QTextLayout& layout, double width)
{
    double y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

QString plain(const StyledText& runs)
{
    QString text;
    for (const auto& run : runs)
        text += run.text;
    return text;
}

double draw(QPainter& painter, const StyledText& runs, QPointF origin, double width, Qt::Alignment alignment)
{
    QString text;
    const auto ranges = formats(runs, &text);
    QTextLayout layout(text, runs.empty() ? painter.font() : runs.front().font);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(ranges);
    const double h = layOut(layout, width);
    layout.draw(&painter, origin);
    return h;
}

double height(const StyledText& runs, double width)
{
    QString text;
    const auto ranges = formats(runs, &text);
    QTextLayout layout(text, runs.empty() ? QFont() : runs.front().font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(ranges);
    return layOut(layout, width);
}

} // namespace mirelto::StyledTextKit
