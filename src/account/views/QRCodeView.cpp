#include "account/views/QRCodeView.h"

#include "ui/views/GlassPaint.h"

#include <QPainter>

#include <qrencode.h>

namespace mirelto {

QRCodeView::QRCodeView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QImage QRCodeView::encode(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return {};
    // Version 0: the smallest that holds the data; 8-bit mode for any bytes.
    QRcode* code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code)
        return {};
    const int modules = code->width;
    QImage image(modules * modulePixels, modules * modulePixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            // The lowest bit of each module byte says it is dark.
            if (code->data[y * modules + x] & 1)
                p.drawRect(x * modulePixels, y * modulePixels, modulePixels, modulePixels);
    p.end();
    QRcode_free(code);
    // Two pixels a point: one module covers 3 by 3 points.
    image.setDevicePixelRatio(2);
    return image;
}

void QRCodeView::setText(const QString& text)
{
    if (text == text_ && !(text.isEmpty() && image_.isNull()))
        return;
    text_ = text;
    image_ = encode(text);
    setFixedSize(sizeHint());
    setVisible(!image_.isNull());
    update();
}

QSize QRCodeView::sizeHint() const
{
    if (image_.isNull())
        return {0, 0};
    const QSize points = image_.size() / 2;
    return points + QSize(2 * padding, 2 * padding);
}

void QRCodeView::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(sizeHint()));
    GlassPaint::fill(p, box, 8, Qt::white);
    // Modules stay sharp: no smoothing when the image is scaled.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRectF(padding, padding, image_.width() / 2.0, image_.height() / 2.0), image_);
}

} // namespace mirelto
