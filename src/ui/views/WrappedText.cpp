/*
 * Breaks a text into lines with QTextLayout and draws them one under another from the top. Since
 * the height depends on the width, a resize that changes the width asks for a new layout, and a
 * deferred step then sets the minimum height to what the lines need. lines() and heightForWidth()
 * both rest on breakLines.
 */
#include "ui/BidiText.h"
#include "ui/views/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace mirelto {

namespace {

// The widest a text asks to be; a longer one wraps.
constexpr double preferredWidth = 460;

} // namespace

WrappedText::WrappedText(std::function<QColor()> colour, std::function<QFont()> font, QWidget* parent)
    : QWidget(parent), colour_(std::move(colour)), font_(std::move(font))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    refresh();
}

void WrappedText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void WrappedText::refresh()
{
    if (font_)
        setFont(font_());
    updateGeometry();
    update();
}

QStringList WrappedText::breakLines(const QString& text, const QFont& font, double width)
{
    QStringList out;
    if (text.isEmpty() || width <= 0)
        return out;
    // Line breaks of the text break its lines too.
    QString laid = text;
    // QTextLayout breaks at a line separator, not at a newline. One character replaces one, so the
    // line offsets still fit the string.
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A blank line stays as an empty string and keeps its row: "a", a blank line and "b" give
        // three lines.
        out << laid.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    return out;
}

QStringList WrappedText::lines(int width) const
{
    return breakLines(text_, font(), width);
}

QSize WrappedText::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Only the text up to its first newline sets the width hint, while the height counts all lines
    // at the current width.
    QString firstLine = text_.section(u'\n', 0, 0);
    const int w = int(std::ceil(std::min(preferredWidth, fm.horizontalAdvance(firstLine) + 1)));
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

QSize WrappedText::minimumSizeHint() const
{
    // One line is enough here, since the minimum height set after a resize overrides it.
    return {std::min(sizeHint().width(), 60), int(std::ceil(QFontMetricsF(font()).height()))};
}

int WrappedText::heightForWidth(int width) const
{
    // An empty text still takes one line; four lines of 15.2 give 60.8, rounded up to 61 so that
    // the last is not cut.
    const qsizetype n = std::max<qsizetype>(1, lines(width).size());
    return int(std::ceil(QFontMetricsF(font()).height() * double(n)));
}

void WrappedText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Its preferred height follows its width.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
    // Once the layout has settled on a width (a first layout passes through
    // narrow ones), the lines keep their room, so that a short column gives
    // up other space first.
    if (keepPending_)
        return;
    // Resizes that arrive before the timer fires share one run, which reads the width only then.
    keepPending_ = true;
    QTimer::singleShot(0, this, [this] {
        keepPending_ = false;
        const int need = heightForWidth(width());
        if (minimumHeight() != need)
            setMinimumHeight(need);
    });
}

void WrappedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(colour());
    const double lineH = QFontMetricsF(font()).height();
    // visualAlignment resolves leading to the right edge in a right-to-left widget and to the left
    // otherwise.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter);
    double y = 0;
    for (const QString& line : shownLines()) {
        p.drawText(QRectF(0, y, width(), lineH), int(align) | Qt::TextSingleLine, BidiText::shown(line, p.layoutDirection()));
        y += lineH;
    }
}

} // namespace mirelto
