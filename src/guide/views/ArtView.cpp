#include "guide/views/ArtView.h"

#include "guide/ArtStyle.h"
#include "guide/views/Decorative.h"
#include "ui/AppearanceSettings.h"
#include "ui/ReduceMotion.h"
#include "ui/Theme.h"

#include <QDateTime>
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
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (ArtView* w : std::as_const(views_))
                w->tick();
        });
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
    animated_ = !ReduceMotion::on()
                && std::any_of(elements_.begin(), elements_.end(), [](const ArtElement& e) { return !e.motion.isEmpty(); });
    connect(&Theme::settings(), &AppearanceSettings::changed, this, [this] {
        layers_.clear();
        update();
    });
}

ArtView::~ArtView()
{
    Ticker::shared().remove(this);
}

void ArtView::tick()
{
    update();
}

int ArtView::interval()
{
    return Ticker::shared().interval();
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

void ArtView::buildLayers()
{
    layers_.clear();
    layersRatio_ = devicePixelRatioF();
    const QSize pixels = (QSizeF(width_, width_ * 0.75) * layersRatio_).toSize();
    std::vector<ArtElement> run;
    auto flush = [&] {
        if (run.empty())
            return;
        Layer layer;
        layer.still = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.still.setDevicePixelRatio(layersRatio_);
        layer.still.fill(Qt::transparent);
        QPainter p(&layer.still);
        ArtStyle::canvas(p, run, QSizeF(width_, width_ * 0.75), 0);
        layers_.push_back(std::move(layer));
        run.clear();
    };
    for (const ArtElement& e : elements_) {
        if (e.motion.isEmpty()) {
            run.push_back(e);
            continue;
        }
        flush();
        layers_.push_back({QImage(), &e});
    }
    flush();
}

void ArtView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!animated_) {
        ArtStyle::canvas(p, elements_, QSizeF(width_, width_ * 0.75), 0);
        return;
    }
    if (layers_.empty() || layersRatio_ != devicePixelRatioF())
        buildLayers();
    p.setRenderHint(QPainter::Antialiasing);
    const double time = frameTime();
    for (const Layer& layer : layers_) {
        if (layer.moving)
            ArtStyle::drawMoved(p, *layer.moving, width_ / 200, time);
        else
            p.drawImage(QPointF(0, 0), layer.still);
    }
}

void ArtView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (animated_) {
        ticking_ = true;
        Ticker::shared().add(this);
    }
}

void ArtView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    ticking_ = false;
    Ticker::shared().remove(this);
}

} // namespace mirelto
