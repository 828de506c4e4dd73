/*
 * Builds a soft shadow by drawing a shape into an enlarged transparent image, blurring its alpha
 * with three box passes in each direction and then tinting the result. As a widget effect it draws
 * that image under the source and caches it until the shape, size or pixel ratio changes. An event
 * filter on the parent switches the effect off while an enclosing widget has an enabled effect.
 * The static functions offer the same blur without a widget, either for an outline or for an
 * image's own pixels.
 */
#include "ui/views/ShapeShadowEffect.h"

#include "ui/views/GlassPaint.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mirelto {

namespace {

// One pass of a running-sum box blur of the alpha channel along rows or
// columns; three passes come close to a Gaussian.
void boxBlurAlpha(QImage& img, int radius, bool horizontal)
{
    if (radius < 1)
        return;
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // A copy of the line's alpha, because the results overwrite pixels that the moving window
    // still has to subtract.
    std::vector<int> src(length);
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> QRgb* {
            return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(line)) + i
                              : reinterpret_cast<QRgb*>(img.scanLine(i)) + line;
        };
        for (int i = 0; i < length; ++i)
            src[i] = qAlpha(*at(i));
        int sum = 0;
        // Fills the window centred on the first pixel. Places outside the line count as zero, so
        // the alpha fades out towards the border.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? src[i] : 0;
        for (int i = 0; i < length; ++i) {
            *at(i) = qRgba(0, 0, 0, std::clamp(sum / window, 0, 255));
            // Slides the window one pixel on without summing it afresh: with radius 2, after pixel
            // 3 it drops pixel 1 and takes in pixel 6.
            const int out = i - radius, in = i + radius + 1;
            sum -= (out >= 0 && out < length) ? src[out] : 0;
            sum += (in >= 0 && in < length) ? src[in] : 0;
        }
    }
}

} // namespace

ShapeShadowEffect::ShapeShadowEffect(QObject* parent) : QGraphicsEffect(parent)
{
    // The filter tells the effect when its widget is shown or gets a new parent.
    if (parent)
        parent->installEventFilter(this);
}

int ShapeShadowEffect::margin(double blur)
{
    // Three passes of box radius blur / 2 spread the shape by 1.5 times the blur, and 2 more leave
    // room for rounding. A blur of 10 gives 15 + 2 = 17.
    return int(std::ceil(std::max(0.0, blur) * 1.5)) + 2;
}

QImage ShapeShadowEffect::blurredAlpha(const QImage& source, double blur, const QColor& color)
{
    const qreal dpr = source.devicePixelRatio();
    const int m = int(std::ceil(margin(blur) * dpr));
    QImage img(source.width() + 2 * m, source.height() + 2 * m, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        QImage unscaled = source;
        // With a ratio of 1 the image is copied pixel for pixel; its own ratio would make the
        // painter scale it down. The caller's image keeps its ratio.
        unscaled.setDevicePixelRatio(1);
        p.drawImage(QPoint(m, m), unscaled);
    }
    const int box = int(std::lround(blur / 2.0 * dpr));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(img, box, true);
        boxBlurAlpha(img, box, false);
    }
    {
        QPainter p(&img);
        // SourceIn keeps the blurred alpha as a mask and takes the hue from the fill; the colour's
        // own alpha is multiplied in.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), color);
    }
    img.setDevicePixelRatio(dpr);
    return img;
}

void ShapeShadowEffect::setShape(double radius, const QColor& color, double blur, QPointF offset, bool knockout)
{
    // Setting the same values again keeps the cached image and causes no repaint.
    if (radius == radius_ && color == color_ && blur == blur_ && offset == offset_ && knockout == knockout_)
        return;
    knockout_ = knockout;
    radius_ = radius;
    color_ = color;
    blur_ = std::max(0.0, blur);
    offset_ = offset;
    cache_ = QImage();
    updateBoundingRect();
    update();
}

QRectF ShapeShadowEffect::boundingRectFor(const QRectF& rect) const
{
    const double m = blur_ * 1.5 + 2;
    // Must cover all that draw() touches: the shifted shadow with its margin, and the source
    // itself, which a large offset could leave outside the shadow.
    return rect.united(rect.translated(offset_).adjusted(-m, -m, m, m));
}

QImage ShapeShadowEffect::shapeShadow(QSize size, qreal dpr, double radius, const QColor& color, double blur,
                                      QPointF offset, bool knockout)
{
    // The same formula stands in draw(), which uses it to place the image; if the two differ, the
    // shadow shifts.
    const int margin = int(std::ceil(blur * 1.5)) + 2;
    const QSize px((size.width() + 2 * margin) * dpr, (size.height() + 2 * margin) * dpr);
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.scale(dpr, dpr);
        GlassPaint::fill(p, QRectF(margin, margin, size.width(), size.height()), radius, QColor(0, 0, 0));
    }
    // A blur radius is about two standard deviations of the Gaussian.
    const int box = int(std::lround(blur / 2.0 * dpr));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(img, box, true);
        boxBlurAlpha(img, box, false);
    }
    {
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), QColor(color.red(), color.green(), color.blue()));
        if (knockout) {
            // DestinationOut erases the shadow where the shape will lie. The image is later drawn
            // moved by the offset, so the hole is moved back by it: with an offset of (0, 4) it
            // sits 4 higher here and lands exactly on the widget.
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.scale(dpr, dpr);
            GlassPaint::fill(p, QRectF(margin - offset.x(), margin - offset.y(), size.width(), size.height()), radius,
                             QColor(0, 0, 0));
        }
    }
    img.setDevicePixelRatio(dpr);
    return img;
}

QImage ShapeShadowEffect::shadowImage(QSize size, qreal dpr)
{
    // Size and pixel ratio are enough as a key, since setShape drops the image when anything else
    // changes.
    if (!cache_.isNull() && cacheSize_ == size && cacheDpr_ == dpr)
        return cache_;
    cache_ = shapeShadow(size, dpr, radius_, color_, blur_, offset_, knockout_);
    cacheSize_ = size;
    cacheDpr_ = dpr;
    return cache_;
}

void ShapeShadowEffect::draw(QPainter* painter)
{
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    if (color_.alpha() > 0 && !source.isEmpty()) {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QImage shadow = shadowImage(source.size().toSize(), dpr);
        const int margin = int(std::ceil(blur_ * 1.5)) + 2;
        painter->save();
        // The image is opaque in hue, so the colour's alpha comes in here, on top of any opacity
        // the painter already has.
        painter->setOpacity(painter->opacity() * color_.alphaF());
        painter->drawImage(source.topLeft() + offset_ - QPointF(margin, margin), shadow);
        painter->restore();
    }
    drawSource(painter);
}

bool ShapeShadowEffect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        setEnabled(!insideEffect());
    return QGraphicsEffect::eventFilter(watched, event);
}

bool ShapeShadowEffect::insideEffect() const
{
    const auto* widget = qobject_cast<const QWidget*>(parent());
    // Starts at the parent, so the widget's own effect is not counted. Disabled effects do not
    // count either.
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (w->graphicsEffect() && w->graphicsEffect()->isEnabled())
            return true;
    }
    return false;
}

} // namespace mirelto
