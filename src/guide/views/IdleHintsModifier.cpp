/*
 * Ties a screen's visibility to the guide center and keeps at most one live bubble over that
 * screen. Show and hide events of the content register and unregister the context; the center's
 * hintChanged and those same events lead to follow(), which compares the center's tip with this
 * context and creates, updates or dismisses the bubble. place() works out the resting geometry and
 * must run before animate(), which takes a picture of the bubble and reads its resting height. The
 * bubble and the pictures are children of the content, while the center must outlive this object.
 */
#include "guide/views/IdleHintsModifier.h"

#include "guide/GuideCenter.h"
#include "guide/views/HintBubble.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

// Kept free at the card's left and right and at the edge it is anchored to.
constexpr int kInset = 14;
// How far the bubble travels while it enters or leaves.
constexpr int kSlide = 14;

// A still image that stands in for the bubble during an animation. Mouse events pass through it,
// so the screen below stays usable meanwhile.
class FadingPicture : public QWidget {
public:
    FadingPicture(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setOpacity(double opacity)
    {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 0;
};

} // namespace

// Without an explicit parent the content owns this object, so the two go away together.
IdleHintsModifier::IdleHintsModifier(QWidget* content, QString context, std::vector<IdleHint> hints,
                                     Qt::Alignment alignment, int priority, GuideCenter& guide, QObject* parent)
    : QObject(parent ? parent : content), content_(content), context_(std::move(context)), hints_(std::move(hints)),
      alignment_(alignment), priority_(priority), guide_(guide)
{
    content_->installEventFilter(this);
    connect(&guide_, &GuideCenter::hintChanged, this, &IdleHintsModifier::follow);
    // A content that is already visible will send no show event for it, so registration has to
    // happen here.
    if (content_->isVisible())
        shown();
}

IdleHintsModifier::~IdleHintsModifier()
{
    // Disconnecting comes first so that a hintChanged raised while unregistering cannot call
    // follow() on an object being destroyed.
    disconnect(&guide_, nullptr, this, nullptr);
    if (registered_)
        guide_.unregisterContext(context_);
}

HintBubble* IdleHintsModifier::bubble() const
{
    return bubble_;
}

void IdleHintsModifier::setHints(std::vector<IdleHint> hints)
{
    if (hints == hints_)
        return;
    hints_ = std::move(hints);
    // While the screen is hidden the new tips are just stored; shown() hands them over next time.
    if (registered_)
        guide_.registerContext(context_, hints_, priority_);
}

bool IdleHintsModifier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_) {
        // A window minimised and restored keeps its screen's context.
        if (event->type() == QEvent::Show && !event->spontaneous())
            shown();
        else if (event->type() == QEvent::Hide && !event->spontaneous())
            hidden();
        else if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            place();
    }
    // The events are only observed; the content still handles them itself.
    return false;
}

void IdleHintsModifier::shown()
{
    if (registered_)
        return;
    // Set before registering, because follow() reads it and may run from within registerContext if
    // the center picks this tip at once. The guard above keeps a second show from registering
    // twice.
    registered_ = true;
    guide_.registerContext(context_, hints_, priority_);
    follow();
}

void IdleHintsModifier::hidden()
{
    if (!registered_)
        return;
    // Cleared first for the same reason: follow() must already see this context as gone.
    registered_ = false;
    guide_.unregisterContext(context_);
    follow();
}

void IdleHintsModifier::follow()
{
    const bool mine = registered_ && content_ && guide_.hint() && guide_.hintContext() == context_;
    if (!mine) {
        if (HintBubble* leaving = bubble_) {
            // Let go before the fade-out, so a tip that arrives during it gets a fresh bubble
            // instead of the one on its way out.
            bubble_ = nullptr;
            // A screen going away (or closing with its window) takes the tip
            // with it at once.
            if (content_ && content_->isVisible())
                animate(leaving, false);
            else
                leaving->deleteLater();
        }
        return;
    }
    // A change from one tip to another within the same context reuses the bubble without an
    // animation; the new text may need another height, hence place().
    if (bubble_) {
        bubble_->setHint(*guide_.hint());
        place();
        return;
    }
    bubble_ = new HintBubble(*guide_.hint(), guide_, content_);
    place();
    bubble_->show();
    bubble_->raise();
    animate(bubble_, true);
}

void IdleHintsModifier::place()
{
    if (!bubble_ || !content_)
        return;
    const int available = content_->width() - 2 * kInset;
    // A content 400 wide leaves 372 for the card, while one 800 wide gets the full 470. Below 148
    // the card stays at 120 and the side insets shrink.
    const int card = std::max(120, std::min(HintBubble::maxCardWidth, available));
    const int m = HintBubble::shadowMargin;
    const int h = bubble_->heightForCard(card);
    const int x = (content_->width() - card) / 2 - m;
    // h includes the shadow on both sides. At the bottom of a content 600 high with h 152, the
    // card is 120 high and y is 600 - 14 - 120 - 16 = 450, so the card ends at 586. At the top y
    // is -2, which puts the card at 14.
    const int y = (alignment_ & Qt::AlignTop) ? kInset - m : content_->height() - kInset - (h - 2 * m) - m;
    bubble_->setGeometry(x, y, card + 2 * m, h);
    // Stored on the bubble so that a running animation can pick up a new resting place after a
    // resize.
    bubble_->setProperty("restY", y);
}

void IdleHintsModifier::animate(HintBubble* bubble, bool in)
{
    // A picture of the bubble fades and slides in its place while the bubble
    // itself stays hidden: an opacity effect over the bubble's children made
    // Qt open a second painter on one device on every frame.
    auto* picture = new FadingPicture(bubble->grab(), content_);
    picture->setGeometry(bubble->geometry());
    picture->setOpacity(in ? 0 : 1);
    picture->show();
    picture->raise();
    bubble->hide();
    // Null when leaving, and it becomes null if the entering bubble is destroyed midway, so the
    // callbacks below have to test it.
    QPointer<HintBubble> entering = in ? bubble : nullptr;
    // An entering bubble that is dismissed early takes its picture along; otherwise the picture
    // would go on fading in with nothing behind it.
    if (in)
        connect(bubble, &QObject::destroyed, picture, &QObject::deleteLater);
    else
        bubble->deleteLater();
    auto* motion = new QVariantAnimation(picture);
    motion->setDuration(in ? 320 : 220);
    motion->setEasingCurve(in ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    motion->setStartValue(in ? 0.0 : 1.0);
    motion->setEndValue(in ? 1.0 : 0.0);
    // It comes from the edge it sits at and goes back there.
    const int away = (alignment_ & Qt::AlignTop) ? -kSlide : kSlide;
    const int rest = bubble->property("restY").toInt();
    connect(motion, &QVariantAnimation::valueChanged, picture, [picture, entering, rest, away](const QVariant& v) {
        const double shown = v.toDouble();
        picture->setOpacity(shown);
        // A bubble placed anew meanwhile is met where it is now.
        const int y = entering ? entering->property("restY").toInt() : rest;
        picture->move(entering ? entering->x() : picture->x(), y + int(std::lround((1 - shown) * away)));
    });
    connect(motion, &QVariantAnimation::finished, picture, [picture, entering] {
        // Only an entering bubble is revealed. A leaving one has already been scheduled for
        // deletion.
        if (entering) {
            entering->show();
            entering->raise();
        }
        picture->deleteLater();
    });
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace mirelto
