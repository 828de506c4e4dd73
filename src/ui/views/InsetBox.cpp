/*
 * Fills in the two paint hooks of SurfaceFrame with the inset fill and rim, both at one radius so
 * their corners match.
 */
#include "ui/views/InsetBox.h"

#include "ui/views/Glass.h"

namespace mirelto {

InsetBox::InsetBox(double radius, QWidget* parent) : SurfaceFrame(parent), radius_(radius) {}

void InsetBox::paintSurface(QPainter& painter, const QRectF& rect)
{
    Glass::insetFill(painter, rect, radius_);
}

void InsetBox::paintRim(QPainter& painter, const QRectF& rect)
{
    Glass::insetRim(painter, rect, radius_);
}

} // namespace mirelto
