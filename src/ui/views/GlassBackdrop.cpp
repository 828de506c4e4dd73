#include "ui/views/GlassBackdrop.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/Atmosphere.h"
#include "ui/views/GlassPaint.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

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

void GlassBackdrop::paintEvent(QPaintEvent* event)
{
    const qreal dpr = devicePixelRatioF();
    const QString key = QString::number(width()) + u'x' + QString::number(height()) + u'@' + QString::number(dpr)
        + u'|' + Theme::settings().revision();
    if (key != pictureKey_) {
        picture_ = QPixmap(QSize(std::max(1, int(std::ceil(width() * dpr))), std::max(1, int(std::ceil(height() * dpr)))));
        picture_.setDevicePixelRatio(dpr);
        QPainter draw(&picture_);
        paint(draw, QRectF(rect()), grid_);
        draw.end();
        pictureKey_ = key;
    }
    QPainter p(this);
    const QRect area = event->rect();
    p.drawPixmap(area, picture_,
                 QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr).toAlignedRect());
}

} // namespace mirelto
