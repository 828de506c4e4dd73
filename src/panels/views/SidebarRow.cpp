/*
 * Paints a sidebar button by hand, closing in from both ends: the indent and icon move the left
 * edge, the pill moves the right one, and the text gets what remains between them. The Look
 * supplies the font, colours, icon and line count, and sizeHint() and paintEvent() both work from
 * its font and lines, so they must agree on the height.
 */
#include "panels/views/SidebarRow.h"

#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Pill.h"

#include <QPainter>

namespace mirelto {

SidebarRow::SidebarRow(const QString& text, Look look, QWidget* parent) : QAbstractButton(parent), look_(std::move(look))
{
    // Texts of any length: a row lays out a bounded part.
    setText(text.left(2048));
    setToolTip(text.left(2048));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// With a font 14 pixels high and 2 lines the height is 38.
QSize SidebarRow::sizeHint() const
{
    return {160, QFontMetrics(look_.font()).height() * look_.lines + 10};
}

void SidebarRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 1, -2, -1);
    if (selected_) {
        p.setPen(Qt::NoPen);
        p.setBrush(GlassPaint::alpha(Theme::accent(), GlassPaint::dark() ? 0.12 : 0.14));
        p.drawRoundedRect(r, 6, 6);
    }
    int x = 8 + look_.indent;
    if (!look_.icon.isEmpty()) {
        const int size = 14;
        p.drawPixmap(QRect(x, (height() - size) / 2, size, size),
                     Symbols::pixmap(look_.icon, size, look_.iconColor(), devicePixelRatioF()));
        x += size + 6;
    }
    int right = width() - 8;
    if (!pill_.isEmpty()) {
        const QSizeF size = Pill::size(pill_, std::nullopt);
        // The pill gets at most half the free width, so the text keeps some. In a row 160 wide
        // without icon or indent, x is 8 and right is 152: a pill wanting 100 gets 72, and the
        // text is left 66.
        const double w = std::min<double>(size.width(), std::max(0, right - x) / 2.0);
        Pill::paint(p, QRectF(right - w, (height() - size.height()) / 2, w, size.height()), pill_, Theme::gray());
        right -= int(w) + 6;
    }
    const QFont font = look_.font();
    const QFontMetrics m(font);
    p.setFont(font);
    p.setPen(look_.textColor());
    const int width = std::max(0, right - x);
    if (look_.lines <= 1) {
        p.drawText(QRect(x, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   BidiText::shown(m.elidedText(text(), Qt::ElideRight, width), p.layoutDirection()));
        return;
    }
    // Wrapped, at most `lines` lines; what does not fit is clipped.
    const int top = (height() - m.height() * look_.lines) / 2;
    const QRect box(x, top, width, m.height() * look_.lines);
    // Wrapping may yield more lines than fit, and drawText() does not clip to its box by itself.
    p.setClipRect(box);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, BidiText::shown(text(), p.layoutDirection()));
}

// The base class handles the second press as a normal press, so listeners also get clicked for
// both releases, with doubleClicked between them.
void SidebarRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    QAbstractButton::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}

} // namespace mirelto
