/*
 * Filters key events for the whole application and answers Ctrl+W and Ctrl+Q when their receiver
 * sits in a visible QDialog. Each combination is claimed at ShortcutOverride, which makes Qt send
 * it on as a plain KeyPress, and the action happens on that KeyPress. Other events pass through
 * untouched.
 */
#include "app/views/SheetKeys.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace mirelto {

namespace {

// The filter belongs to qApp. When qApp deletes it the QPointer turns null, so installed() does
// not report a dead object.
QPointer<SheetKeys>& instance()
{
    static QPointer<SheetKeys> one;
    return one;
}

bool is(const QKeyEvent* key, Qt::Key k)
{
    // An exact match once the keypad flag is masked out: Ctrl+Shift+W is not Ctrl+W.
    return key->key() == k && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// The menus' quit command, which a modal sheet keeps from its shortcut.
QAction* quitAction()
{
    const QKeySequence quit(Qt::CTRL | Qt::Key_Q);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QAction* action : top->findChildren<QAction*>()) {
            if (action->isEnabled() && action->shortcuts().contains(quit))
                return action;
        }
    }
    return nullptr;
}

} // namespace

SheetKeys::SheetKeys(QObject* parent) : QObject(parent) {}

void SheetKeys::install()
{
    if (instance() || !qApp)
        return;
    instance() = new SheetKeys(qApp);
    qApp->installEventFilter(instance());
}

bool SheetKeys::installed()
{
    return !instance().isNull();
}

bool SheetKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The widget test also guards the cast to QWidget below.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool close = is(key, Qt::Key_W);
    const bool quit = is(key, Qt::Key_Q);
    if (!close && !quit)
        return false;
    auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window());
    if (!dialog || !dialog->isVisible())
        return false;
    // Claimed before any field or shortcut of the sheet sees it.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (close)
        dialog->reject();
    else if (QAction* action = quitAction())
        action->trigger();
    return true;
}

} // namespace mirelto
