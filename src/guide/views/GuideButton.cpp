/*
 * Keeps a button and its popover in step with the open flag that the center holds. A click only
 * flips the flag; the center's change signal runs follow, which restyles the button and opens or
 * closes the popover. In the other direction, a popover that hides runs its callback, which turns
 * the flag off.
 */
#include "guide/views/GuideButton.h"

#include "guide/GuideCenter.h"
#include "guide/views/ToolGuideView.h"
#include "localisation/L10n.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Glass.h"
#include "ui/views/PopupPlace.h"

#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace mirelto {

namespace {

// The popover's card; it tells the button when it closes by itself.
class GuidePopover : public QFrame {
public:
    GuidePopover(std::function<void()> closed, QWidget* parent)
        : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), closed_(std::move(closed))
    {
        setObjectName(QStringLiteral("guidePopover"));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_TranslucentBackground);
        // The click that closes it does not also press what lies under it:
        // on the guide button that would open the guide again at once.
        setAttribute(Qt::WA_NoMouseReplay);
    }
    // Drops the callback, so that a later hide no longer reaches the button.
    void forget() { closed_ = nullptr; }

protected:
    void hideEvent(QHideEvent* event) override
    {
        QFrame::hideEvent(event);
        // Emptied before the call, so the callback runs at most once, even if it leads back here.
        if (auto closed = std::exchange(closed_, nullptr))
            closed();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, 12, 12);
        p.fillPath(path, Theme::solidElevated());
        Glass::cardFill(p, r, 12);
    }

private:
    std::function<void()> closed_;
};

} // namespace

GuideButton::GuideButton(GuideCenter& guide, QWidget* parent)
    : StyledButton(QString(), Symbols::name("questionmark"), GlassIconButtonStyle{30, guide.guideOpen()}, parent),
      guide_(guide)
{
    setObjectName(QStringLiteral("guideButton"));
    setFocusPolicy(Qt::NoFocus);
    setToolTip(L10n::tr("How this tab works", "Как работает эта вкладка"));
    connect(this, &QAbstractButton::clicked, this, [this] { guide_.setGuideOpen(!guide_.guideOpen()); });
    connect(&guide_, &GuideCenter::guideOpenChanged, this, &GuideButton::follow);
}

GuideButton::~GuideButton()
{
    // The callback captures this button, so it is dropped before the popover is deleted. The cast
    // holds because open stores nothing but a GuidePopover here.
    if (auto* p = static_cast<GuidePopover*>(popover_.data())) {
        p->forget();
        delete p;
    }
}

QFrame* GuideButton::popover() const
{
    return popover_;
}

ToolGuideView* GuideButton::guideView() const
{
    return popover_ ? popover_->findChild<ToolGuideView*>() : nullptr;
}

void GuideButton::showEvent(QShowEvent* event)
{
    StyledButton::showEvent(event);
    // The menu item may have opened the guide before this header showed.
    follow();
}

void GuideButton::follow()
{
    setStyle(GlassIconButtonStyle{30, guide_.guideOpen()});
    // With the guide open but the button hidden neither branch runs; showEvent calls follow again
    // later.
    if (guide_.guideOpen() && isVisible())
        open();
    else if (!guide_.guideOpen())
        close();
}

void GuideButton::open()
{
    // follow can run again while the popover is up, and must not stack a second one.
    if (popover_)
        return;
    auto* popover = new GuidePopover(
        [this] {
            // Cleared first: if setGuideOpen leads back through follow to close, there is no
            // popover left to close.
            popover_ = nullptr;
            setStyle(GlassIconButtonStyle{30, false});
            guide_.setGuideOpen(false);
        },
        this);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new ToolGuideView(guide_.currentTool(), guide_, popover);
    column->addWidget(view);
    popover->resize(view->sizeHint());
    // Under the button, its trailing edge at the button's, kept on the screen.
    QPoint at = PopupPlace::below(*this, popover->size(), 6, true);
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // The inner max keeps clamp's upper bound from falling below its lower one. On an area
        // from 0 to 999 a popover 1200 wide gives 999 - 1200 = -201, so the bound becomes 0 and
        // the popover starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popover->width())));
        at.setY(std::min(at.y(), std::max(area.top(), area.bottom() - popover->height())));
    }
    popover->move(at);
    popover_ = popover;
    popover->show();
}

void GuideButton::close()
{
    // popover_ is not reset here: closing hides the popover, and its callback does that.
    if (QFrame* p = popover_)
        p->close();
}

} // namespace mirelto
