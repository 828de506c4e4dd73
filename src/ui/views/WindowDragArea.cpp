/*
 * Watches one widget's left-button events through an event filter and turns them into window moves
 * or zooms. The filter is a child of that widget and returns true for what it handles, so the
 * widget itself does not see those events.
 */
#include "ui/views/WindowDragArea.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace mirelto {

WindowDragArea::WindowDragArea(QWidget* area) : QObject(area), area_(area)
{
    area_->installEventFilter(this);
}

WindowDragArea* WindowDragArea::attach(QWidget* area)
{
    return new WindowDragArea(area);
}

void WindowDragArea::zoom(QWidget* window)
{
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

bool WindowDragArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != area_)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    QWidget* window = area_->window();
    // The native handle exists only once the window has been created; until then the event passes
    // on to the widget.
    if (!window || !window->isWindow() || !window->windowHandle())
        return false;
    if (type == QEvent::MouseButtonDblClick) {
        zoom(window);
        Q_EMIT zoomed();
        return true;
    }
    // A third click arrives as a plain press, so it drags rather than zooms.
    const bool accepted = window->windowHandle()->startSystemMove();
    Q_EMIT moveStarted(accepted);
    return true;
}

} // namespace mirelto
