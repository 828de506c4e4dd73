#include "ui/views/GlassBackdrop.h"

#include "ui/Theme.h"
#include "ui/views/Atmosphere.h"
#include "ui/views/GlassPaint.h"

#include <QPainter>

namespace mirelto {

GlassBackdrop::GlassBackdrop(GlassMaterial material, bool grid, QWidget* parent)
    : QWidget(parent), material_(material), grid_(grid)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void GlassBackdrop::paint(QPainter& painter, const QRectF& rect, bool grid)
{
    painter.save();
    painter.translate(rect.topLeft());
    const QRectF local(QPointF(0, 0), rect.size());
    painter.fillRect(local, Theme::solidWell());
    painter.fillRect(local, GlassPaint::alpha(Theme::solidWell(), GlassPaint::dark() ? 0.55 : 0.35));
    Atmosphere::paint(painter, rect.size(), grid);
    painter.restore();
}

void GlassBackdrop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), grid_);
}

} // namespace mirelto
