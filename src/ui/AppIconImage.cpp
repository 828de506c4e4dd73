/*
 * Finds the picture for an icon id and draws it clipped to a rounded square, with the
 * application's window icon as the fallback picture.
 */
#include "ui/AppIconImage.h"

#include "ui/BundledImages.h"
#include "ui/Shapes.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

namespace mirelto::AppIconImage {

QImage image(const QString& id)
{
    if (auto img = BundledImages::image(QStringLiteral("Icons"), id))
        return *img;
    const QIcon own = QGuiApplication::windowIcon();
    if (own.isNull())
        return {};
    return own.pixmap(QSize(512, 512)).toImage();
}

void paint(QPainter& painter, const QRectF& rect, const QImage& image)
{
    const double s = rect.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The corner radius follows the width, 22.5 for a side of 100, so the shape looks alike at
    // every size.
    painter.setClipPath(Shapes::continuousRect(rect, 0.225 * s));
    if (image.isNull()) {
        painter.fillRect(rect, Theme::accent());
    } else {
        // The icon's 824-unit body spans the square; its canvas margin is
        // cropped.
        const double full = s * 1024.0 / 824.0;
        // For a side of 824 the picture is drawn 1024 wide about the same centre, and the clip
        // cuts 100 off each edge.
        const QRectF target(rect.center().x() - full / 2, rect.center().y() - full / 2, full, full);
        painter.drawImage(target, image);
    }
    painter.restore();
}

} // namespace mirelto::AppIconImage
