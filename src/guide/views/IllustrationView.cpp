/*
 * Paints a named picture that fades and grows in once and then bobs. reload() chooses the image
 * for the active palette, or creates a fallback drawing as a child widget, and runs again on each
 * appearance change. Two animations feed shown_ and floating_, and paintEvent() turns these into
 * opacity, scale and vertical offset. The entrance starts when both a picture and visibility are
 * there, whichever comes last, so showEvent() and reload() can each call enter().
 */
#include "guide/views/IllustrationView.h"

#include "guide/views/ArtView.h"
#include "guide/views/Bob.h"
#include "guide/views/Decorative.h"
#include "ui/AppearanceSettings.h"
#include "ui/BundledImages.h"
#include "ui/ReduceMotion.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace mirelto {

// The reduced-motion setting is read once here, so a later change affects newly built views, not
// this one.
IllustrationView::IllustrationView(const QString& name, double width, std::optional<QString> fallbackArt,
                                   QWidget* parent)
    : QWidget(parent), name_(name), width_(width), fallbackArt_(std::move(fallbackArt)),
      reduceMotion_(ReduceMotion::on()), entrance_(new QVariantAnimation(this)), bob_(Bob::animation(3200, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Decorative::hideFromAccessibility(this);
    // Holds nothing but the fallback drawing; the picture itself is painted straight onto this
    // widget.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setDuration(600);
    entrance_->setEasingCurve(QEasingCurve::OutQuad);
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        update();
    });
    connect(bob_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        floating_ = v.toDouble();
        update();
    });

    connect(&Theme::settings(), &AppearanceSettings::changed, this, &IllustrationView::reload);
    reload();
}

QString IllustrationView::preferredFolder()
{
    const ThemePalette& p = Theme::settings().palette();
    // Being a light theme is not enough: one whose well has a luminance of 0.3 still gets the dark
    // set.
    if (!p.dark && AppearanceSettings::luminance(p.well) > 0.4)
        return QStringLiteral("Empty/light");
    return QStringLiteral("Empty/dark");
}

IllustrationView* IllustrationView::forEmptyState(const QString& name, double width, QWidget* parent)
{
    // Looks the picture up before building anything, so a caller must be ready for null.
    if (!picture(name))
        return nullptr;
    return new IllustrationView(name, width, std::nullopt, parent);
}

std::optional<QImage> IllustrationView::picture(const QString& name, QString* folder)
{
    const QString first = preferredFolder();
    // When the dark folder is the preferred one this step is skipped, as the lookup below covers
    // it.
    if (first != QLatin1String("Empty/dark")) {
        if (auto img = BundledImages::image(first, name)) {
            if (folder)
                *folder = first;
            return img;
        }
    }
    if (auto img = BundledImages::image(QStringLiteral("Empty/dark"), name)) {
        if (folder)
            *folder = QStringLiteral("Empty/dark");
        return img;
    }
    if (folder)
        folder->clear();
    return std::nullopt;
}

void IllustrationView::reload()
{
    QString folder;
    const auto img = picture(name_, &folder);
    image_ = img ? *img : QImage();
    folder_ = folder;
    // The fallback follows the image both ways: it is created when a picture is missing and
    // deleted when a palette change brings one. Deleting the widget also takes it out of the
    // layout.
    const bool wantsFallback = image_.isNull() && fallbackArt_;
    if (wantsFallback && !fallback_) {
        fallback_ = new ArtView(*fallbackArt_, width_, this);
        layout()->addWidget(fallback_);
    } else if (!wantsFallback && fallback_) {
        delete fallback_;
        fallback_ = nullptr;
    }
    // A picture that turns up after the view came on screen still enters.
    if (isVisible() && !image_.isNull() && !entered_)
        enter();
    // The size policy is fixed, so the parent's layout has to ask for sizeHint() again when the
    // picture's proportions change.
    updateGeometry();
    update();
}

QSizeF IllustrationView::pictureFrame() const
{
    if (image_.isNull())
        return {};
    // A picture of 800 by 600 shown 200 wide gets a ratio of 0.75 and a frame of 200 by 150. The
    // check avoids dividing by zero.
    const double ratio = image_.width() > 0 ? double(image_.height()) / image_.width() : 0.8;
    return {width_, width_ * ratio};
}

double IllustrationView::offset() const
{
    if (reduceMotion_)
        return 0;
    // Maps 0 to 5 points down, 0.5 to the centre and 1 to 5 points up. With reduced motion the
    // picture stays centred.
    return kBob - 2 * kBob * floating_;
}

bool IllustrationView::bobbing() const
{
    return bob_->state() == QAbstractAnimation::Running;
}

QSize IllustrationView::sizeHint() const
{
    if (fallback_)
        return fallback_->sizeHint();
    const QSizeF frame = pictureFrame();
    if (frame.isEmpty())
        return {0, 0};
    // The bob's room is added twice, so a frame 150 high asks for 160 and the picture is not cut
    // off at either end of its travel.
    return {int(std::lround(frame.width())), int(std::lround(frame.height() + 2 * kBob))};
}

void IllustrationView::paintEvent(QPaintEvent*)
{
    // The fallback is a child widget that draws itself, so there is nothing to paint here.
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF frame = pictureFrame();
    const QPointF centre(width() / 2.0, height() / 2.0 + offset());
    // Grows from 0.94 through 0.97 at half progress to 1. Moving the origin to the centre first
    // makes the picture grow evenly around its middle.
    const double scale = 0.94 + 0.06 * shown_;
    p.setOpacity(shown_);
    p.translate(centre);
    p.scale(scale, scale);
    // Fitted in the frame, keeping the picture's proportions.
    QSizeF fitted = QSizeF(image_.size()).scaled(frame, Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF(-fitted.width() / 2, -fitted.height() / 2), fitted), image_);
}

void IllustrationView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (image_.isNull())
        return;
    // The entrance plays once in the view's life; showing it again just resumes the bob. With
    // reduced motion the bob was never started, so it is not paused and stays still.
    if (!entered_) {
        enter();
    } else if (bob_->state() == QAbstractAnimation::Paused) {
        bob_->resume();
    }
}

void IllustrationView::enter()
{
    // Set before the animations start so that a later show or reload does not play the entrance
    // again. The entrance runs even with reduced motion; just the bob is left out.
    entered_ = true;
    entrance_->start();
    if (!reduceMotion_)
        bob_->start();
}

void IllustrationView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Pausing keeps floating_ as it is, so the bob carries on from the same height, and a hidden
    // view is not repainted for nothing.
    if (bob_->state() == QAbstractAnimation::Running)
        bob_->pause();
}

} // namespace mirelto
