/*
 * Measures and paints wrapped text with a line limit, cutting it with an ellipsis. Both height and
 * Block run the text through forLayout and layOut, so a row measured by one fits what the other
 * paints. Block keeps the finished layout plus, for a cut text, a separate one-line tail; draw
 * then only positions and paints them.
 */
#include "panels/views/PanelText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace mirelto::PanelText {

namespace {

// QTextLayout breaks lines only at the Unicode line separator.
QString forLayout(const QString& text)
{
    QString t = text;
    // One character replaces one, so positions in the laid out text match those in the original.
    t.replace(u'\n', QChar::LineSeparator);
    t.replace(u'\r', QChar::LineSeparator);
    return t;
}

struct Laid {
    int lines = 0;
    int height = 0;
    bool cut = false;
};

// Places lines top to bottom until the text ends or maxLines is reached; a negative limit never
// stops it.
Laid layOut(QTextLayout& layout, int width, int maxLines)
{
    Laid r;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The limit is checked after one more line was created, so cut means that text really
        // remains: with maxLines 3, a text of three lines ends uncut, while a fourth line sets
        // cut.
        if (maxLines >= 0 && r.lines == maxLines) {
            r.cut = true;
            break;
        }
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++r.lines;
    }
    layout.endLayout();
    r.height = int(std::ceil(y));
    return r;
}

} // namespace

int height(const QString& text, const QFont& font, int width, int maxLines)
{
    if (text.isEmpty())
        return QFontMetrics(font).height();
    QTextLayout layout(forLayout(text), font);
    return std::max(layOut(layout, width, maxLines).height, QFontMetrics(font).height());
}

void draw(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
          int maxLines, bool more)
{
    Block(text, font, rect.width(), maxLines, more).draw(painter, rect.topLeft(), color);
}

Block::Block(const QString& text, const QFont& font, int width, int maxLines, bool more)
    : layout_(forLayout(text), font), width_(width)
{
    const Laid laid = layOut(layout_, width, maxLines);
    lines_ = laid.lines;
    const QFontMetrics fm(font);
    height_ = text.isEmpty() ? fm.height() : std::max(laid.height, fm.height());
    if (lines_ > 0 && (laid.cut || more)) {
        // The rest of the text on one line, cut with an ellipsis.
        const QTextLine line = layout_.lineAt(lines_ - 1);
        // 4096 characters bound the work of eliding when the remaining text is huge.
        QString rest = layout_.text().mid(line.textStart(), 4096);
        const qsizetype brk = rest.indexOf(QChar::LineSeparator);
        if (brk >= 0)
            rest.truncate(brk);
        // The ellipsis is added before eliding, so it also shows when the rest of the line fits
        // the width.
        rest += u'\u2026';
        tail_.setText(fm.elidedText(rest, Qt::ElideRight, width));
        tail_.setFont(font);
        tail_.setCacheEnabled(true);
        tail_.beginLayout();
        QTextLine only = tail_.createLine();
        if (only.isValid()) {
            only.setPosition(QPointF(0, line.y()));
            hasTail_ = true;
        }
        tail_.endLayout();
        // The tail takes the place of the last placed line. With three lines cut, lines_ becomes 2
        // and the tail is drawn at the third one's y, so height_ still holds.
        --lines_;
    }
}

void Block::draw(QPainter& painter, const QPoint& topLeft, const QColor& color) const
{
    painter.save();
    painter.setPen(color);
    // In a right-to-left layout every line keeps to the leading (right) edge,
    // as right-to-left lines do on their own, left-to-right ones included.
    const bool rtl = painter.layoutDirection() == Qt::RightToLeft;
    // A line whose text ends at 150 in a width of 200 moves right by 50; one that already reaches
    // the edge or passes it stays put.
    const auto at = [&](const QTextLine& line) {
        return rtl ? QPointF(topLeft) + QPointF(std::max(0.0, width_ - line.naturalTextRect().right()), 0)
                   : QPointF(topLeft);
    };
    // A layout cut short holds one more line that was never placed.
    for (int i = 0; i < lines_; ++i)
        layout_.lineAt(i).draw(&painter, at(layout_.lineAt(i)));
    if (hasTail_)
        tail_.lineAt(0).draw(&painter, at(tail_.lineAt(0)));
    painter.restore();
}

} // namespace mirelto::PanelText
