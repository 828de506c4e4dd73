/*
 * Shows the plate of Glass::control as a frame whose on state can be switched, repainting only
 * when that state really changes.
 */
#include "ui/views/GlassControl.h"

#include "ui/views/Glass.h"

#include <QPainter>

namespace mirelto {

GlassControl::GlassControl(double radius, bool on, QWidget* parent) : SurfaceFrame(parent), radius_(radius), on_(on) {}

void GlassControl::setOn(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    update();
}

void GlassControl::paintSurface(QPainter& painter, const QRectF& rect)
{
    Glass::control(painter, rect, radius_, on_);
}

// Left empty because Glass::control has already drawn the rim and gloss along with the plate.
void GlassControl::paintRim(QPainter&, const QRectF&) {}

} // namespace mirelto
