#include "panels/views/PanelText.h"
#include "ui/BidiText.h"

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
    t.replace(u'\n', QChar::LineSeparator);
    t.replace(u'\r', QChar::LineSeparator);
    return t;
}

struct Laid {
    int lines = 0;
    int height = 0;
    bool cut = false;
};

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
    const QString t = forLayout(text);
    QTextLayout layout(t, font);
    const Laid laid = layOut(layout, rect.width(), maxLines);
    painter.save();
    painter.setPen(color);
    painter.setFont(font);
    const QFontMetrics fm(font);
    // A layout cut short holds one more line that was never placed.
    for (int i = 0; i < laid.lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        const bool last = i == laid.lines - 1;
        if (last && (laid.cut || more)) {
            // The rest of the text on one line, cut with an ellipsis.
            QString rest = t.mid(line.textStart(), 4096);
            const qsizetype brk = rest.indexOf(QChar::LineSeparator);
            if (brk >= 0)
                rest.truncate(brk);
            rest += u'\u2026';
            const QString shown = fm.elidedText(rest, Qt::ElideRight, rect.width());
            painter.drawText(QPointF(rect.left(), rect.top() + line.y() + line.ascent()),
                             BidiText::shown(shown, painter.layoutDirection()));
        } else {
            line.draw(&painter, rect.topLeft());
        }
    }
    painter.restore();
}

} // namespace mirelto::PanelText
