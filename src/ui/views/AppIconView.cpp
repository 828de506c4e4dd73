#include "ui/views/AppIconView.h"

#include "ui/AppearanceSettings.h"
#include "ui/BundledImages.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ShapeShadowEffect.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include <cmath>

namespace mirelto {

AppIconView::AppIconView(double size, bool shadow, QWidget* parent)
    : QWidget(parent), size_(size), shadow_(shadow)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    if (shadow_) {
        auto* effect = new ShapeShadowEffect(this);
        effect->setShape(0.225 * size_, GlassPaint::black(0.45), 0.12 * size_, QPointF(0, 0.06 * size_));
        setGraphicsEffect(effect);
    }
    connect(&Theme::settings(), &AppearanceSettings::appIconChanged, this, [this] {
        setAccessibleName(Theme::settings().appIcon());
        update();
    });
    setAccessibleName(Theme::settings().appIcon());
}

QSize AppIconView::sizeHint() const
{
    const int s = int(std::lround(size_));
    return {s, s};
}

QImage AppIconView::iconImage(const QString& id)
{
    if (auto img = BundledImages::image(QStringLiteral("Icons"), id))
        return *img;
    const QIcon own = QGuiApplication::windowIcon();
    if (own.isNull())
        return {};
    return own.pixmap(QSize(512, 512)).toImage();
}

void AppIconView::paintIcon(QPainter& painter, const QRectF& rect, const QImage& image)
{
    const double s = rect.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(GlassPaint::continuousRect(rect, 0.225 * s));
    if (image.isNull()) {
        // Without any picture the shape alone stands for the icon.
        painter.fillRect(rect, Theme::accent());
    } else {
        // The icon's 824-unit body spans the square; its canvas margin is
        // cropped.
        const double full = s * 1024.0 / 824.0;
        const QRectF target(rect.center().x() - full / 2, rect.center().y() - full / 2, full, full);
        painter.drawImage(target, image);
    }
    painter.restore();
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintIcon(p, QRectF(rect()), iconImage(Theme::settings().appIcon()));
}

} // namespace mirelto
