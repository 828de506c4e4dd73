#include "ui/views/GlassCard.h"

#include "ui/views/Glass.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ShapeShadowEffect.h"

#include <QPainter>

namespace mirelto {

GlassCard::GlassCard(double radius, bool shadow, QWidget* parent)
    : SurfaceFrame(parent), radius_(radius), shadow_(shadow)
{
    // Its look follows only its size and the appearance.
    setCachedLook(true);
    // A card without a shadow needs no effect: every effect costs a pass of
    // its own, and one nested in another draws through a picture.
    if (shadow_) {
        effect_ = new ShapeShadowEffect(this);
        setGraphicsEffect(effect_);
        effect_->setShape(radius_, shadowColor(), 24, QPointF(0, 14), true);
    }
}

QColor GlassCard::shadowColor() const
{
    if (!shadow_)
        return QColor(0, 0, 0, 0);
    return GlassPaint::black(GlassPaint::dark() ? 0.35 : 0.10);
}

void GlassCard::paintSurface(QPainter& painter, const QRectF& rect)
{
    // The palette may have changed since the last paint.
    if (effect_)
        effect_->setShape(radius_, shadowColor(), 24, QPointF(0, 14), true);
    Glass::cardFill(painter, rect, radius_);
}

void GlassCard::paintRim(QPainter& painter, const QRectF& rect)
{
    Glass::cardRims(painter, rect, radius_);
}

} // namespace mirelto
