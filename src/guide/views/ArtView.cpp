/*
 * Shows a named drawing from the art library, either still or moving. A still one is painted
 * directly from its elements; a moving one keeps a finished frame in image_ and registers with the
 * shared Ticker while shown. On each tick advance() finds what changed, composeChanged() redraws
 * those parts in the pool, and showChanged() asks for their repaint. The three share changed_ and
 * must run in that order.
 */
#include "guide/views/ArtView.h"

#include "guide/ArtStyle.h"
#include "guide/views/Decorative.h"
#include "platform/PaintInPool.h"
#include "ui/AppearanceSettings.h"
#include "ui/ReduceMotion.h"
#include "ui/Theme.h"

#include <QDateTime>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QTimer>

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

// One clock for every moving drawing on screen, so that they redraw in one
// pass; it runs while any of them is shown. 34 ms keeps the rate at or
// below 30 frames a second.
class Ticker : public QObject {
public:
    static Ticker& shared()
    {
        // Never deleted, so a view destroyed late in the program's exit can still call remove().
        static Ticker* ticker = new Ticker;
        return *ticker;
    }
    void add(ArtView* w)
    {
        views_.insert(w);
        if (!timer_.isActive())
            timer_.start();
    }
    void remove(ArtView* w)
    {
        views_.remove(w);
        if (views_.isEmpty())
            timer_.stop();
    }
    int interval() const { return timer_.interval(); }

private:
    Ticker()
    {
        timer_.setInterval(34);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }
    void tick()
    {
        std::vector<ArtView*> due;
        for (ArtView* w : std::as_const(views_))
            if (w->advance())
                due.push_back(w);
        if (due.empty())
            return;
        // One hand-off to the pool for every view that changed.
        paintInPool([&] {
            for (ArtView* w : due)
                w->composeChanged();
        });
        // Runs after the pool pass because it clears changed_, which composeChanged() still reads.
        for (ArtView* w : due)
            w->showChanged();
    }
    QTimer timer_;
    QSet<ArtView*> views_;
};

} // namespace

ArtView::ArtView(const QString& name, double width, QWidget* parent)
    : QWidget(parent), name_(name), width_(width), elements_(ArtLibrary::elements(name))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    Decorative::hideFromAccessibility(this);
    // Decided once, at construction. frame_ exists only for an animated view, so only such views
    // may join the ticker, whose calls use frame_ without a test.
    animated_ = !ReduceMotion::on()
                && std::any_of(elements_.begin(), elements_.end(), [](const ArtElement& e) { return !e.motion.isEmpty(); });
    if (animated_)
        frame_ = std::make_unique<ArtFrame>(elements_, width_);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, [this] {
        image_ = QImage();
        update();
    });
}

ArtView::~ArtView()
{
    Ticker::shared().remove(this);
}

// With no frame yet, or one made for another pixel ratio, a partial redraw has nothing to build
// on. It asks for a full paint and returns false, which keeps the view out of this pass.
bool ArtView::advance()
{
    if (image_.isNull() || ratio_ != devicePixelRatioF()) {
        image_ = QImage();
        update();
        return false;
    }
    changed_ = frame_->advance(frameTime(), ratio_);
    return !changed_.isEmpty();
}

void ArtView::composeChanged()
{
    frame_->compose(image_, ratio_, changed_, colours_);
}

void ArtView::showChanged()
{
    update(changed_);
    changed_ = QRegion();
}

void ArtView::composeAll()
{
    ratio_ = devicePixelRatioF();
    colours_ = ArtStyle::Colours::current();
    frame_->reset(frameTime());
    image_ = QImage();
    paintInPool([this] { frame_->compose(image_, ratio_, QRegion(), colours_); });
}

int ArtView::interval()
{
    return Ticker::shared().interval();
}

double ArtView::now()
{
    if (clock())
        return clock()();
    // Seconds since 2001: a Unix time of 978307201500 ms gives 1.5.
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

// Height is three quarters of the width, rounded: 150 wide gives 112.5, so 113.
QSize ArtView::sizeHint() const
{
    return {int(std::lround(width_)), int(std::lround(width_ * 0.75))};
}

void ArtView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (!animated_) {
        ArtStyle::canvas(p, elements_, QSizeF(width_, width_ * 0.75), 0);
        return;
    }
    if (image_.isNull() || ratio_ != devicePixelRatioF())
        composeAll();
    // Rectangle by rectangle: under a rectangular clip the frame is copied
    // as it stands rather than run through the engine's span filler.
    for (const QRect& r : event->region()) {
        p.setClipRect(r);
        p.drawImage(QPointF(0, 0), image_);
    }
}

void ArtView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (animated_) {
        // What was drawn before it was hidden is stale.
        image_ = QImage();
        ticking_ = true;
        Ticker::shared().add(this);
    }
}

// Leaving the ticker lets its timer stop once no moving view is shown.
void ArtView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    ticking_ = false;
    Ticker::shared().remove(this);
}

} // namespace mirelto
