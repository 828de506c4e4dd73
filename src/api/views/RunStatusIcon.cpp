/*
 * Draws a status either as a tinted symbol or, while running, as a spinner whose angle comes from
 * a phase common to the process. An icon is on the shared clock only while it is both running and
 * shown: status changes and show events go through follow(), while hiding and destruction leave
 * directly. The clock asks its icons to repaint at each tick, and paint() reads the phase then, so
 * icons hold no animation state. The static functions need no widget, which lets a delegate draw
 * the same picture.
 */
#include "api/views/RunStatusIcon.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Spinner.h"

#include <QPainter>
#include <QSet>
#include <QTimer>

#include <cmath>

namespace mirelto {

namespace {

// The one timer behind every turning spinner; it runs only while one turns.
struct SpinnerClock {
    QTimer timer;
    // These are plain pointers that the set does not own, so an icon must leave before it dies;
    // the destructor sees to that.
    QSet<RunStatusIcon*> icons;

    SpinnerClock()
    {
        timer.setInterval(Spinner::interval);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (RunStatusIcon* icon : std::as_const(icons))
                icon->update();
        });
    }
    void join(RunStatusIcon* icon)
    {
        // Joining twice is harmless, as a set keeps one entry for an icon.
        icons.insert(icon);
        if (!timer.isActive())
            timer.start();
    }
    void leave(RunStatusIcon* icon)
    {
        icons.remove(icon);
        if (icons.isEmpty())
            timer.stop();
    }
};

SpinnerClock& clock()
{
    static SpinnerClock shared;
    return shared;
}

QColor faded()
{
    QColor c = Theme::secondaryText();
    // Scales the alpha the colour already has: 0.5 becomes 0.3.
    c.setAlphaF(c.alphaF() * 0.6f);
    return c;
}

} // namespace

RunStatusIcon::RunStatusIcon(StepStatus status, double size, QWidget* parent)
    : QWidget(parent), status_(status), size_(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

RunStatusIcon::~RunStatusIcon()
{
    clock().leave(this);
}

void RunStatusIcon::setStatus(StepStatus status)
{
    if (status_ == status)
        return;
    status_ = status;
    // A new status may start or end the turning, so the clock is told before the repaint is asked
    // for.
    follow();
    update();
}

QString RunStatusIcon::symbol(StepStatus status)
{
    switch (status) {
    case StepStatus::pending:
        return Symbols::name("circle");
    case StepStatus::running:
        return {};
    case StepStatus::passed:
        return Symbols::name("checkmark.circle.fill");
    case StepStatus::failed:
        return Symbols::name("xmark.octagon.fill");
    case StepStatus::skipped:
        return Symbols::name("minus.circle");
    }
    return {};
}

QColor RunStatusIcon::tint(StepStatus status)
{
    switch (status) {
    case StepStatus::passed:
        return Theme::green();
    case StepStatus::failed:
        return Theme::red();
    case StepStatus::running:
        return Theme::secondaryText();
    default:
        return faded();
    }
}

int RunStatusIcon::turning()
{
    return int(clock().icons.size());
}

QSize RunStatusIcon::sizeHint() const
{
    // Leaves about two points around the symbol and rounds up: size 12 gives 16, size 12.5 gives
    // 17.
    const int side = int(std::ceil(size_ + 4));
    return {side, side};
}

void RunStatusIcon::follow()
{
    if (status_ == StepStatus::running && isVisible())
        clock().join(this);
    else
        clock().leave(this);
}

void RunStatusIcon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    follow();
}

void RunStatusIcon::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Does not go through follow(): when the window system hides a window, as on minimising,
    // isVisible() stays true and follow() would keep the icon on the clock.
    clock().leave(this);
}

void RunStatusIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), status_, size_, devicePixelRatioF());
}

void RunStatusIcon::paint(QPainter& p, const QRectF& rect, StepStatus status, double size, double dpr)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect.center();
    if (status != StepStatus::running) {
        const int side = int(std::round(size));
        const QPixmap pm = Symbols::pixmap(symbol(status), side, tint(status), dpr);
        // Size 12 in a 16 by 16 rectangle has its centre at 8 and starts at 8 - 6 = 2.
        p.drawPixmap(QPointF(centre.x() - side / 2.0, centre.y() - side / 2.0), pm);
    } else {
        // The mini spinner, in a square of the size plus two, in step with
        // every other spinner.
        const double side = size + 2;
        Spinner::paint(p, QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), Spinner::phase());
    }
    p.restore();
}

} // namespace mirelto
