/*
 * Folds and unfolds a content widget by animating a single fraction, shown_. Each change of it
 * calls updateGeometry, the layout then asks for the scaled height, and the resize lays the
 * content out at its full height inside the shorter box. The content becomes a child of the box,
 * which is what cuts it at the edge.
 */
#include "ui/views/RevealBox.h"

#include <QEvent>
#include <QVariantAnimation>

#include <cmath>

namespace mirelto {

RevealBox::RevealBox(QWidget* content, QWidget* parent) : QWidget(parent), content_(content)
{
    content_->setParent(this);
    // Changing the parent hides a widget, so it has to be shown again.
    content_->show();
    content_->installEventFilter(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        updateGeometry();
    });
    // Stopping midway does not count as finishing, so a fold that is turned back emits nothing
    // here.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        if (shown_ == 0)
            Q_EMIT folded();
    });
}

void RevealBox::unfold()
{
    animateTo(1);
}

void RevealBox::fold()
{
    animateTo(0);
}

void RevealBox::setShown(double shown)
{
    // Stopped first, or the next animation step would overwrite the value. folded() is not emitted
    // from here, even for 0.
    animation_->stop();
    shown_ = shown;
    updateGeometry();
}

bool RevealBox::animating() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void RevealBox::animateTo(double end)
{
    animation_->stop();
    // A fold that turns back starts from where it stands.
    animation_->setStartValue(shown_);
    animation_->setEndValue(end);
    // The time shrinks with the distance left: from 0.4 to 1 it is 90 ms, which keeps a
    // turned-back fold from dragging.
    animation_->setDuration(int(std::lround(durationMs * std::abs(end - shown_))));
    // Already at the end, or within a rounding of it: the value is set at once, and folded() comes
    // before fold() returns.
    if (animation_->duration() == 0) {
        shown_ = end;
        updateGeometry();
        if (end == 0)
            Q_EMIT folded();
        return;
    }
    animation_->start();
}

int RevealBox::contentHeight(int width) const
{
    return content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
}

int RevealBox::heightForWidth(int width) const
{
    return int(std::lround(contentHeight(width) * shown_));
}

QSize RevealBox::sizeHint() const
{
    const QSize hint = content_->sizeHint();
    return {hint.width(), int(std::lround(hint.height() * shown_))};
}

QSize RevealBox::minimumSizeHint() const
{
    // Lets a layout make the box narrower than the content's hint.
    return {0, 0};
}

void RevealBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    content_->setGeometry(0, 0, width(), contentHeight(width()));
}

bool RevealBox::eventFilter(QObject* watched, QEvent* event)
{
    // The content grows or shrinks (a line added to a form): the box follows.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // Placed here as well, since the box may keep its size, as when fully folded, and then
        // gets no resize event.
        content_->setGeometry(0, 0, width(), contentHeight(width()));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirelto
