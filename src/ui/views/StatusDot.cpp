/*
 * Paints a filled circle across a widget fixed at 7 by 7 pixels; setting a colour stores it and
 * asks for a repaint.
 */
#include "ui/views/StatusDot.h"

#include <QPainter>

namespace mirelto {

StatusDot::StatusDot(const QColor& color, QWidget* parent) : QWidget(parent), color_(color)
{
    setFixedSize(7, 7);
}

void StatusDot::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(rect()));
}

} // namespace mirelto
