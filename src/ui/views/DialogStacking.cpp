#include "ui/views/DialogStacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace mirelto {

namespace {

QPointer<DialogStacking>& instance()
{
    static QPointer<DialogStacking> one;
    return one;
}

} // namespace

DialogStacking::DialogStacking(QObject* parent) : QObject(parent) {}

void DialogStacking::install()
{
    if (instance() || !qApp)
        return;
    instance() = new DialogStacking(qApp);
    qApp->installEventFilter(instance());
}

bool DialogStacking::installed()
{
    return !instance().isNull();
}

bool DialogStacking::applies(const QWidget* window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Dialog || type == Qt::Sheet || window->isModal();
}

QWidget* DialogStacking::owner(const QWidget* dialog)
{
    QWidget* parent = dialog ? dialog->parentWidget() : nullptr;
    return parent ? parent->window() : nullptr;
}

void DialogStacking::link(QWidget* dialog)
{
    QWidget* parent = owner(dialog);
    QWindow* own = dialog->windowHandle();
    QWindow* theirs = parent ? parent->windowHandle() : nullptr;
    if (own && theirs && own->transientParent() != theirs)
        own->setTransientParent(theirs);
}

// After the show has reached the window system, so that the raise and the
// activation come after the window's own mapping.
void DialogStacking::bringForwardSoon(QWidget* dialog)
{
    QPointer<QWidget> guard(dialog);
    QTimer::singleShot(0, dialog, [guard] {
        if (!guard || !guard->isVisible())
            return;
        link(guard);
        guard->raise();
        guard->activateWindow();
    });
}

bool DialogStacking::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::WindowActivate) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow())
        return false;
    if (type == QEvent::WindowActivate) {
        // A window manager that knows nothing of modality gives a click on
        // the blocked window the focus; its sheet takes it back.
        if (!applies(widget)) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && top->isModal() && owner(top) == widget) {
                    bringForwardSoon(top);
                    break;
                }
            }
        }
        return false;
    }
    if (applies(widget)) {
        // Before the window is mapped, so the window manager reads it then.
        link(widget);
        QWidget* parent = owner(widget);
        QWindow* parentWindow = parent ? parent->windowHandle() : nullptr;
        if (parent && parent->isVisible() && parentWindow && !parentWindow->isVisible()) {
            // Opened while its window is being shown (from that window's
            // show): a window manager stacks a dialog over a window it
            // already manages only, so the dialog reaches the screen once
            // its window has.
            widget->setAttribute(Qt::WA_DontShowOnScreen, true);
            QPointer<QWidget> guard(widget);
            QTimer::singleShot(0, widget, [guard] {
                if (!guard)
                    return;
                guard->setAttribute(Qt::WA_DontShowOnScreen, false);
                if (guard->isVisible()) {
                    guard->hide();
                    guard->show();
                }
            });
            return false;
        }
        bringForwardSoon(widget);
        return false;
    }
    // A window shown after its sheets (one opened while it was coming up)
    // would cover them.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != widget && top->isVisible() && applies(top) && owner(top) == widget)
            bringForwardSoon(top);
    }
    return false;
}

} // namespace mirelto
