/*
 * Breaks a text into lines for a given width, and uses the same breaking for the size hints and
 * the painting, so the room asked for matches what is drawn. Only the first 2000 characters are
 * laid out; the tooltip holds up to 4000.
 */
#include "ui/BidiText.h"
#include "ui/views/TwoLineNote.h"

#include "ui/views/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace mirelto {

namespace {

constexpr int maxLines = 2;
// The widest a note asks to be; a longer one wraps.
constexpr double preferredWidth = 460;
// Beyond this nothing can show in two lines; cutting first keeps a huge
// note from costing a layout of all of it.
constexpr qsizetype textRoom = 2000;

} // namespace

TwoLineNote::TwoLineNote(QFont font, QColor colour, QWidget* parent) : QWidget(parent), colour_(std::move(colour))
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TwoLineNote::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setToolTip(text_.left(textRoom * 2));
    setAccessibleName(text_.left(textRoom));
    updateGeometry();
    update();
}

QStringList TwoLineNote::lines(double width) const
{
    bool more = false;
    QStringList out = WrappedText::breakLines(text_.left(textRoom), font(), width, maxLines, &more);
    if (more && !out.isEmpty()) {
        // The last line shown says that more follows.
        out.last() = QFontMetricsF(font()).elidedText(out.last() + QChar(0x2026), Qt::ElideRight, width);
    }
    return out;
}

QSize TwoLineNote::sizeHint() const
{
    const QFontMetricsF fm(font());
    QString firstLine = text_.left(textRoom);
    // Line breaks count as spaces here, so the hint measures the text as one line: an advance of
    // 300.4 asks for 302, one of 900 for 460.
    firstLine.replace(u'\n', u' ');
    const double w = std::min(preferredWidth, fm.horizontalAdvance(firstLine) + 1);
    return {int(std::ceil(w)), heightForWidth(int(std::ceil(w)))};
}

int TwoLineNote::heightForWidth(int width) const
{
    // An empty note still takes the height of one line.
    const qsizetype n = std::max<qsizetype>(1, lines(width).size());
    return int(std::ceil(QFontMetricsF(font()).height() * double(n)));
}

QSize TwoLineNote::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), 80), sizeHint().height()};
}

void TwoLineNote::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(colour_);
    const QStringList shown = shownLines();
    const double lineH = QFontMetricsF(font()).height();
    // Centres the lines: two of 15 in a height of 40 start at 5.
    double y = (height() - lineH * double(shown.size())) / 2;
    for (const QString& line : shown) {
        p.drawText(QRectF(0, y, width(), lineH), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                   BidiText::shown(line, p.layoutDirection()));
        y += lineH;
    }
}

} // namespace mirelto
