/*
 * Draws a button as a line of accent-coloured text, with the look worked out at paint time from
 * the enabled, pressed, hovered and focused states. The hover flag is kept by the enter and leave
 * events, which ask for a repaint.
 */
#include "ui/views/LinkButton.h"

#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"

#include <QPainter>

namespace mirelto {

LinkButton::LinkButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(Theme::systemFont(12.5));
    // The colours are read in paintEvent(), so a repaint is enough to follow the theme.
    connect(&Theme::settings(), &AppearanceSettings::changed, this, [this] { update(); });
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 4 extra pixels of width are the 2 pixel inset on each side of the text in paintEvent().
    return {metrics.horizontalAdvance(text()) + 4, std::max(22, metrics.height() + 4)};
}

void LinkButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f = font();
    f.setUnderline(hovered_ && isEnabled());
    p.setFont(f);
    QColor colour = Theme::accent();
    if (!isEnabled())
        colour.setAlphaF(0.4f);
    else if (isDown())
        colour = colour.darker(130);
    p.setPen(colour);
    p.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               BidiText::shown(text(), p.layoutDirection()));
    if (hasFocus()) {
        QColor ring = Theme::accent();
        ring.setAlphaF(0.5f);
        p.setPen(QPen(ring, 1, Qt::DotLine));
        // drawRect() covers one pixel more than the given width and height, so in a button 22 high
        // the ring spans rows 1 to 20.
        p.drawRect(rect().adjusted(0, 1, -1, -2));
    }
}

} // namespace mirelto
