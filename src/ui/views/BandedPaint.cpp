#include "ui/views/BandedPaint.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace mirelto::BandedPaint {

namespace {

// Rows a blend may cover before the raster engine splits it over threads.
constexpr int bandRows = 64;

} // namespace

void fill(QPainter& painter, const QRect& rect, const QColor& color)
{
    // Bands in the painter's units that stay within the row count on the device.
    const qreal scale = std::max<qreal>(1, painter.device() ? painter.device()->devicePixelRatioF() : 1);
    const int rows = std::max(1, int(bandRows / scale));
    for (int y = rect.top(); y <= rect.bottom(); y += rows)
        painter.fillRect(QRect(rect.left(), y, rect.width(), std::min(rows, rect.bottom() + 1 - y)), color);
}

void draw(QPainter& painter, const QPixmap& picture, const QRect& source)
{
    const qreal dpr = picture.devicePixelRatio();
    for (int y = source.top(); y <= source.bottom(); y += bandRows) {
        const QRect part(source.left(), y, source.width(), std::min(bandRows, source.bottom() + 1 - y));
        painter.drawPixmap(QRectF(part.x() / dpr, part.y() / dpr, part.width() / dpr, part.height() / dpr), picture,
                           QRectF(part));
    }
}

void draw(QPainter& painter, const QPixmap& picture)
{
    draw(painter, picture, picture.rect());
}

void draw(QPainter& painter, const QPixmap& picture, const QRect& source, const QRect& target)
{
    const qreal dpr = picture.devicePixelRatio();
    // A source as high as its target is cut into the same bands; a
    // stretched one is drawn whole into each band.
    const bool even = source.height() == target.height();
    for (int y = 0; y < target.height(); y += bandRows) {
        const int rows = std::min(bandRows, target.height() - y);
        const QRect to(target.x(), target.y() + y, target.width(), rows);
        const QRect from = even ? QRect(source.x(), source.y() + y, source.width(), rows) : source;
        painter.drawPixmap(QRectF(to.x() / dpr, to.y() / dpr, to.width() / dpr, to.height() / dpr), picture,
                           QRectF(from));
    }
}

void tile(QPainter& painter, const QPixmap& picture, const QRect& target)
{
    const qreal dpr = picture.devicePixelRatio();
    const int step = picture.height();
    for (int y = 0; y < target.height(); y += bandRows) {
        const int rows = std::min(bandRows, target.height() - y);
        painter.drawTiledPixmap(QRectF(target.x() / dpr, (target.y() + y) / dpr, target.width() / dpr, rows / dpr),
                                picture, QPointF(0, (y % step) / dpr));
    }
}

} // namespace mirelto::BandedPaint
