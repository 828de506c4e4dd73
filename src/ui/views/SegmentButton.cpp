/*
 * Reports choices instead of making them: clicks and arrow keys end in the pick callback, and the
 * button leaves its own checked state for its owner to set.
 */
#include "ui/views/SegmentButton.h"

#include <QKeyEvent>

namespace mirelto {

SegmentButton::SegmentButton(int index, const QString& title, Pick pick, QWidget* parent)
    : QAbstractButton(parent), index_(index), pick_(std::move(pick))
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// Replaces the usual toggle of a checkable button, so clicking a checked segment again cannot
// uncheck it.
void SegmentButton::nextCheckState()
{
    pick_(index_);
}

void SegmentButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        move(-1);
        return;
    case Qt::Key_Right:
        move(+1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void SegmentButton::move(int delta)
{
    // There is no wrap-around: Left on index 0 looks for -1, finds no such sibling and leaves
    // focus and selection alone.
    const int to = index_ + delta;
    if (!parentWidget())
        return;
    for (SegmentButton* b : parentWidget()->findChildren<SegmentButton*>(Qt::FindDirectChildrenOnly)) {
        if (b->index_ == to) {
            b->setFocus(Qt::TabFocusReason);
            pick_(to);
            return;
        }
    }
}

} // namespace mirelto
