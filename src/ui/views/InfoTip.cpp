/*
 * Shows an info symbol whose click toggles a popup holding the help text. setShown() is the one
 * place where the state changes: it opens the popover or closes it, and the popover reports its
 * own hiding back to it, so shown_ also follows a click outside or Escape. The popover deletes
 * itself on closing, which is why it is held through a QPointer.
 */
#include "ui/views/InfoTip.h"

#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/RichTextView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Height and half the width of the arrow. The layout's bottom margin and the painted body both
// leave this much room.
constexpr int kArrow = 7;

// The popover's window: a rounded plate with an arrow on its bottom edge
// pointing at the button; closing it (a click outside, Escape) reports back.
class Popover : public QWidget {
public:
    Popover(InfoTip* owner, const QString& text) : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), owner_(owner)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 14, 14, 14 + kArrow);
        auto* view = new RichTextView(text, 12, this);
        view->setFixedWidth(300);
        // The height depends on how the text wraps, so it is asked for the same 300 the width was
        // fixed to.
        view->setFixedHeight(view->heightForWidth(300));
        layout->addWidget(view);
        setAccessibleName(view->accessibleName());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        using namespace GlassPaint;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // In a window 100 high the body ends at 92.5 and the arrow's tip lies at 99.5, so the
        // outline stays inside the window.
        const QRectF body(0.5, 0.5, width() - 1, height() - kArrow - 1);
        QPainterPath shape = continuousRect(body, 10);
        const double cx = arrowX_;
        QPainterPath arrow;
        arrow.moveTo(cx - kArrow, body.bottom() - 1);
        arrow.lineTo(cx, body.bottom() + kArrow);
        arrow.lineTo(cx + kArrow, body.bottom() - 1);
        arrow.closeSubpath();
        shape = shape.united(arrow);
        p.fillPath(shape, Theme::solidElevated());
        p.setPen(QPen(alpha(Theme::fg(), dark() ? 0.14 : 0.16), 1));
        p.drawPath(shape);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        if (owner_)
            owner_->setShown(false);
    }

public:
    double arrowX_ = 0;

private:
    QPointer<InfoTip> owner_;
};

} // namespace

InfoTip::InfoTip(const QString& text, QWidget* parent) : QAbstractButton(parent), text_(text)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(tooltipText(text));
    setAccessibleName(tooltipText(text));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A click 120 ms after closing is dropped, one after 400 ms opens the popover again.
        // Before the first closing the timer is not valid and the click passes.
        if (!shown_ && closed_.isValid() && closed_.elapsed() < 250)
            return;
        setShown(!shown_);
    });
}

QString InfoTip::tooltipText(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('`'));
    return t;
}

void InfoTip::setShown(bool shown)
{
    if (shown == shown_)
        return;
    // Set before the popover is closed: closing hides it, its hideEvent() calls setShown(false)
    // again, and that call must find the state already changed and return.
    shown_ = shown;
    if (!shown_)
        closed_.start();
    if (shown_)
        openPopover();
    else if (popover_)
        popover_->close();
    update();
}

void InfoTip::openPopover()
{
    auto* pop = new Popover(this, text_);
    pop->adjustSize();
    const QPoint anchor = mapToGlobal(QPoint(width() / 2, 0));
    QPoint topLeft(anchor.x() - pop->width() / 2, anchor.y() - pop->height() - 2);
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. On a screen from 0 to 1919, a popover 328 wide for an anchor at 1900 moves
        // from 1736 to 1591.
        topLeft.setX(std::clamp(topLeft.x(), avail.left(), std::max(avail.left(), avail.right() - pop->width())));
        topLeft.setY(std::max(topLeft.y(), avail.top()));
    }
    // Taken after the shift so that the arrow still points at the button: 1900 - 1591 = 309 in
    // that example, within the limits 14 and 314.
    pop->arrowX_ = std::clamp(double(anchor.x() - topLeft.x()), 14.0, double(pop->width() - 14));
    pop->move(topLeft);
    popover_ = pop;
    pop->show();
}

void InfoTip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    GlassPaint::symbol(p, QRectF(rect()), QStringLiteral("info.circle"), 12, Theme::secondaryText());
    if (hasFocus())
        GlassPaint::focusRing(p, QRectF(rect()), 9);
}

} // namespace mirelto
