#include "ui/views/GlassBackdrop.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/Atmosphere.h"
#include "ui/views/GlassPaint.h"

#include <QImage>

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
        // The glows and the grid apart, so that the picture keeps only the
        // glows' pixels and the grid's lines: most of a window is of one
        // colour beneath its grid.
        QImage glows(QSize(std::max(1, int(std::ceil(width() * dpr))), std::max(1, int(std::ceil(height() * dpr)))),
                     QImage::Format_ARGB32_Premultiplied);
        glows.setDevicePixelRatio(dpr);
        {
            QPainter draw(&glows);
            paint(draw, QRectF(rect()), false);
        }
        const QImage grid = grid_ && width() >= 1 && height() >= 1 ? Atmosphere::grid(size(), dpr) : QImage();
        picture_ = PiecedPicture::layered(std::move(glows), grid, Atmosphere::gridOpacity);
        pictureKey_ = key;
    }
    QPainter p(this);
    picture_.draw(p, event->rect());
}

} // namespace mirelto
