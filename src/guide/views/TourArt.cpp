/*
 * Draws a tour picture that drifts up and down while it is visible. An animation feeds floating_,
 * each new value asks for a repaint, and paintEvent() turns it into a shift through offset().
 * Showing and hiding the widget start, pause and resume the animation; a change of the appearance
 * settings loads the picture again.
 */
#include "guide/views/TourArt.h"

#include "guide/views/Bob.h"
#include "guide/views/Decorative.h"
#include "guide/views/IllustrationView.h"
#include "ui/AppearanceSettings.h"
#include "ui/ReduceMotion.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace mirelto {

TourArt::TourArt(const QString& name, QWidget* parent)
    : QWidget(parent), name_(name), reduceMotion_(ReduceMotion::on()), bob_(Bob::animation(3200, this))
{
    setFixedSize(kFrame);
    Decorative::hideFromAccessibility(this);
    connect(bob_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        floating_ = v.toDouble();
        update();
    });
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &TourArt::reload);
    reload();
}

void TourArt::reload()
{
    const auto img = IllustrationView::picture(name_, &folder_);
    image_ = img ? *img : QImage();
    update();
}

double TourArt::offset() const
{
    // Maps progress to points: 0 gives 3, 0.5 gives 0 and 1 gives −3.
    return 3 - 6 * floating_;
}

bool TourArt::floating() const
{
    return bob_->state() == QAbstractAnimation::Running;
}

void TourArt::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture keeps its proportions: 300 × 200 fits as 150 × 100, leaving 5 above and below
    // before the shift.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QPointF topLeft((width() - fitted.width()) / 2, (height() - fitted.height()) / 2 + offset());
    p.drawImage(QRectF(topLeft, fitted), image_);
}

void TourArt::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (reduceMotion_)
        return;
    // A paused animation resumes where hideEvent() stopped it, so the picture does not jump.
    if (bob_->state() == QAbstractAnimation::Paused)
        bob_->resume();
    else if (bob_->state() == QAbstractAnimation::Stopped)
        bob_->start();
}

void TourArt::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (bob_->state() == QAbstractAnimation::Running)
        bob_->pause();
}

} // namespace mirelto
