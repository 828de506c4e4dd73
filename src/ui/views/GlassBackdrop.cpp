/*
 * Paints the window background, either straight into a caller's painter or, for the widget itself,
 * through a kept picture. A paint event rebuilds that picture only when its key no longer matches,
 * then copies the exposed part of it.
 */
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
    // Qt does not clear the area beneath such a widget, so the picture has to cover it fully with
    // opaque colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void GlassBackdrop::paint(QPainter& painter, const QRectF& rect, bool grid)
{
    painter.save();
    // Atmosphere is given only a size and so draws from the origin; moving the painter puts it
    // inside the rectangle.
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
        const QRectF area(rect());
        // Rounded up so the last partial pixel is covered: a width of 801 at a ratio of 1.25 is
        // 1001.25, hence 1002. An empty widget still gets one pixel.
        const QSize pixels(std::max(1, int(std::ceil(width() * dpr))), std::max(1, int(std::ceil(height() * dpr))));
        PiecedPicture::Paint grid;
        if (grid_)
            grid = [size = area.size()](QPainter& p) { Atmosphere::paintGrid(p, size); };
        picture_ = PiecedPicture::layered(
            pixels, dpr, [area](QPainter& p) { paint(p, area, false); }, grid, Atmosphere::gridOpacity);
        pictureKey_ = key;
    }
    QPainter p(this);
    picture_.draw(p, event->rect());
}

} // namespace mirelto
