/*
 * Paints a glyph centred on a rounded plate, with fill, rim and glyph all coloured from one tint
 * function that is asked again at each paint, so a changed tint shows at the next repaint.
 */
#include "ui/views/IconTile.h"

#include "ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mirelto {

IconTile::IconTile(QString icon, std::function<QColor()> tint, double glyphSize, double rimOpacity, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), tint_(std::move(tint)), glyphSize_(glyphSize), rimOpacity_(rimOpacity)
{
    setFixedSize(28, 28);
}

void IconTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = tint_();
    QColor fill = tint;
    fill.setAlphaF(0.12);
    QColor rim = tint;
    rim.setAlphaF(float(rimOpacity_));
    QPainterPath plate;
    // The rim is centred on the path: from 0.5 to 27.5 it covers 0 to 28 and is not clipped.
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(plate, fill);
    p.setPen(QPen(rim, 1));
    p.drawPath(plate);
    const QPixmap glyph = Symbols::pixmap(icon_, int(std::lround(glyphSize_)), tint, devicePixelRatioF());
    // Centres by logical size: 30 device pixels at ratio 2 count as 15.
    const QSizeF logical = glyph.deviceIndependentSize();
    p.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), glyph);
}

} // namespace mirelto
