/*
 * Draws twelve ticks round a circle, with the darkest one moving on at each step. The widget
 * counts steps with its own timer, while delegates pass a step to paint, for which phase supplies
 * a shared one.
 */
#include "ui/views/Spinner.h"

#include "ui/Theme.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace mirelto {

namespace {
constexpr int ticks = 12;
}

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent), size_(size), timer_(new QTimer(this))
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("progress"));
    timer_->setInterval(interval);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Steps run from 0 to 11, so a full turn takes 12 × 80 = 960 ms.
        step_ = (step_ + 1) % ticks;
        update();
    });
}

void Spinner::showEvent(QShowEvent* event)
{
    timer_->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event)
{
    // The step is kept, so the turn goes on from there when shown again.
    timer_->stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), step_);
}

void Spinner::paint(QPainter& p, const QRectF& rect, int step)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect.center();
    const double outer = std::min(rect.width(), rect.height()) / 2.0;
    const double inner = outer * 0.45;
    QColor colour = Theme::secondaryText();
    for (int i = 0; i < ticks; ++i) {
        // The newest tick is the darkest; the others fade behind it.
        const int age = (((step - i) % ticks) + ticks) % ticks;
        // The second remainder above keeps the age positive: step 2 and tick 11 give -9, then 3.
        // Opacity falls from 1 at age 0 to 0.25 at age 11.
        colour.setAlphaF(float(1.0 - 0.75 * age / double(ticks - 1)));
        QPen pen(colour, std::max(1.5, outer * 0.22), Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // The quarter turn taken off puts tick 0 at the top.
        const double angle = 2 * M_PI * i / ticks - M_PI / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // The round cap adds half the pen's width, so the line ends that much earlier to stay
        // inside the circle.
        p.drawLine(centre + direction * inner, centre + direction * (outer - pen.widthF() / 2));
    }
    p.restore();
}

int Spinner::phase()
{
    // One shared clock, so that spinners drawn by delegates turn together.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return int((clock.elapsed() / interval) % ticks);
}

} // namespace mirelto
