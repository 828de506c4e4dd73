/*
 * Shows the chosen app icon at a fixed size. The image is looked up again at each paint, so a
 * change of the setting needs only a new accessible name and a repaint. The static helpers pass on
 * to AppIconImage and let other widgets draw icons without an instance.
 */
#include "ui/views/AppIconView.h"

#include "ui/AppIconImage.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ShapeShadowEffect.h"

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
        // All measures are fractions of the size, so the shadow keeps its proportions: at 64
        // points they come to 14.4, 7.68 and 3.84.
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
    return AppIconImage::image(id);
}

void AppIconView::paintIcon(QPainter& painter, const QRectF& rect, const QImage& image)
{
    AppIconImage::paint(painter, rect, image);
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintIcon(p, QRectF(rect()), iconImage(Theme::settings().appIcon()));
}

} // namespace mirelto
