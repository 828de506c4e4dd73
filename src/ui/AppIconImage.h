#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace mirelto::AppIconImage {

// The picture for an icon id, else the application's own icon (a null image
// when the application has none).
QImage image(const QString& id);
// Draws `image` cropped to its rounded square `rect`; without a picture the
// accent-filled shape stands for it.
void paint(QPainter& painter, const QRectF& rect, const QImage& image);

} // namespace mirelto::AppIconImage
