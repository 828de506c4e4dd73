#include "guide/views/ArtView.h"

#include "guide/ArtStyle.h"
#include "guide/views/Decorative.h"
#include "ui/AppearanceSettings.h"
#include "ui/ReduceMotion.h"
#include "ui/Theme.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

std::function<double()>& clock()
{
    static std::function<double()> c;
    return c;
}

// 2001-01-01 00:00 UTC in Unix time.
constexpr double kEpoch2001 = 978307200;

} // namespace

ArtView::ArtView(const QString& name, double width, QWidget* parent)
    : QWidget(parent), name_(name), width_(width), elements_(ArtLibrary::elements(name))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    Decorative::hideFromAccessibility(this);
    animated_ = !ReduceMotion::on()
                && std::any_of(elements_.begin(), elements_.end(), [](const ArtElement& e) { return !e.motion.isEmpty(); });
    // 34 ms keeps the rate at or below 30 frames a second.
    timer_.setInterval(34);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&Theme::settings(), &AppearanceSettings::changed, this, qOverload<>(&QWidget::update));
}

double ArtView::now()
{
    if (clock())
        return clock()();
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000 - kEpoch2001;
}

void ArtView::setClockForTesting(std::function<double()> c)
{
    clock() = std::move(c);
}

double ArtView::frameTime() const
{
    return animated_ ? now() : 0;
}

QSize ArtView::sizeHint() const
{
    return {int(std::lround(width_)), int(std::lround(width_ * 0.75))};
}

void ArtView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    ArtStyle::canvas(p, elements_, QSizeF(width_, width_ * 0.75), frameTime());
}

void ArtView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (animated_)
        timer_.start();
}

void ArtView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

} // namespace mirelto
