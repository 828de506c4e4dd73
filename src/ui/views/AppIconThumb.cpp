/*
 * Draws one app icon as a button that shows selection, hover and keyboard focus. Pointer enter and
 * leave go through setHover, whose animation writes lift_ and asks for a repaint; paintEvent then
 * derives the picture size and shadow blur from lift_. A click only emits the button's signals,
 * because nextCheckState is empty. The owner has to call setSelected to move the selection, which
 * also keeps the checked state in step.
 */
#include "ui/views/AppIconThumb.h"

#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/AppIconView.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ShapeShadowEffect.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace mirelto {

namespace {
constexpr double kImage = 72;
// Leaves 6 points around the resting picture. At full lift the picture is 74.88 points wide, so it
// still fits inside the 84-point plate.
constexpr double kPlate = kImage + 12;
constexpr double kPlateRadius = 18;

QFont captionFont(bool selected)
{
    return Theme::systemFont(11.5, selected ? QFont::DemiBold : QFont::Normal);
}

// The picture as drawn at `side` points, for its shadow.
QImage drawnIcon(const QImage& picture, double side, qreal dpr)
{
    // Rounding up keeps a partly covered last pixel: 74.88 points at ratio 1 need 75 pixels.
    QImage img(QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter below works in points, so r needs no scaling of its own.
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(0, 0, side, side);
    if (picture.isNull())
        AppIconView::paintIcon(p, r, picture);
    else
        p.drawImage(r, picture);
    return img;
}
} // namespace

AppIconThumb::AppIconThumb(const AppIconChoice& choice, bool selected, QWidget* parent)
    : QAbstractButton(parent), choice_(choice), selected_(selected), animation_(new QVariantAnimation(this))
{
    setCheckable(true);
    setChecked(selected);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(choice.name);
    setAccessibleName(choice.name);
    animation_->setDuration(150);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        lift_ = v.toDouble();
        update();
    });
}

void AppIconThumb::setSelected(bool selected)
{
    // The settings page calls this for every thumb on each refresh, so an unchanged state must not
    // cost a repaint.
    if (selected == selected_)
        return;
    selected_ = selected;
    setChecked(selected);
    update();
}

void AppIconThumb::setHover(bool hover)
{
    hover_ = hover;
    animation_->stop();
    // Starting from the current lift_ avoids a jump when the pointer leaves midway: at 0.6 the
    // picture shrinks from 0.6, not from 1.
    animation_->setStartValue(lift_);
    animation_->setEndValue(hover ? 1.0 : 0.0);
    animation_->start();
}

QSize AppIconThumb::sizeHint() const
{
    // Measured with the heavier selected font in both states, so selecting a thumb never changes
    // its height.
    const QFontMetricsF fm(captionFont(true));
    return {int(kPlate), int(std::ceil(kPlate + 6 + fm.height()))};
}

QSize AppIconThumb::minimumSizeHint() const
{
    // Narrower than the plate on purpose, so grid columns can shrink; paintEvent centres the plate
    // on whatever width it gets.
    return {10, sizeHint().height()};
}

void AppIconThumb::paintEvent(QPaintEvent*)
{
    using namespace GlassPaint;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF plate(width() / 2.0 - kPlate / 2, 0, kPlate, kPlate);
    if (selected_)
        fill(p, plate, kPlateRadius, alpha(Theme::accent(), 0.14));

    const double scale = 1 + 0.04 * lift_;
    const double side = kImage * scale;
    const QRectF image(plate.center().x() - side / 2, plate.center().y() - side / 2, side, side);
    const double blur = 5 + 3 * lift_;
    // The opacity switches at once with hover_, while the blur eases along with lift_.
    const double shadow = (selected_ || hover_) ? 0.35 : 0.2;
    const qreal dpr = devicePixelRatioF();
    const QImage icon = drawnIcon(AppIconView::iconImage(choice_.id), side, dpr);
    const QImage shade = ShapeShadowEffect::blurredAlpha(icon, blur, GlassPaint::black(1));
    p.save();
    p.setOpacity(shadow);
    const int m = ShapeShadowEffect::margin(blur);
    // The shade extends m beyond the icon on each side, so it starts m further up and left, then
    // drops 3 points to fall below the picture.
    p.drawImage(image.topLeft() + QPointF(-m, 3 - m), shade);
    p.restore();
    p.drawImage(image.topLeft(), icon);

    if (selected_) {
        hairline(p, plate, kPlateRadius, Theme::accent());
        // A second line one point further in, with its radius reduced by the same point, thickens
        // the border and keeps the corners parallel.
        hairline(p, plate.adjusted(1, 1, -1, -1), kPlateRadius - 1, Theme::accent());
    } else {
        hairline(p, plate, kPlateRadius, alpha(Theme::fg(), dark() ? 0.08 : 0.10));
    }

    const QFont f = captionFont(selected_);
    const QFontMetricsF fm(f);
    const double nameW = fm.horizontalAdvance(choice_.name);
    const double mark = selected_ ? symbolPixels(10) : 0;
    // Checkmark, gap and name are centred as one group: a 50-point name with a 12-point mark
    // totals 66 and starts at 17 in a width of 100.
    const double total = nameW + (selected_ ? mark + 4 : 0);
    double x = width() / 2.0 - total / 2;
    const double y = plate.bottom() + 6;
    if (selected_) {
        symbol(p, QRectF(x, y + fm.height() / 2 - mark / 2, mark, mark), QStringLiteral("checkmark.circle.fill"), 10,
               Theme::accent());
        x += mark + 4;
    }
    p.setFont(f);
    p.setPen(selected_ ? Theme::text() : Theme::secondaryText());
    p.drawText(QRectF(x, y, nameW + 1, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               BidiText::shown(choice_.name, p.layoutDirection()));
    if (hasFocus())
        focusRing(p, plate, kPlateRadius);
}

void AppIconThumb::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHover(true);
}

void AppIconThumb::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHover(false);
}

void AppIconThumb::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter click on press; other keys, Space among them, keep the base class's
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace mirelto
