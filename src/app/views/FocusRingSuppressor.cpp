#include "app/views/FocusRingSuppressor.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

namespace mirelto {

namespace {

QPointer<FocusRingSuppressor>& instance()
{
    static QPointer<FocusRingSuppressor> one;
    return one;
}

} // namespace

FocusRingSuppressor::FocusRingSuppressor(QObject* parent) : QObject(parent) {}

void FocusRingSuppressor::install()
{
    if (instance() || !qApp)
        return;
    instance() = new FocusRingSuppressor(qApp);
    qApp->installEventFilter(instance());
    for (QWidget* w : QApplication::allWidgets())
        clean(w);
}

bool FocusRingSuppressor::installed()
{
    return !instance().isNull();
}

bool FocusRingSuppressor::editsText(const QWidget* w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    // Text views of our own accept input methods; nothing else does.
    return w->testAttribute(Qt::WA_InputMethodEnabled);
}

bool FocusRingSuppressor::refusesFocus(const QWidget* w)
{
    if (!w || editsText(w))
        return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w);
}

void FocusRingSuppressor::clean(QWidget* widget)
{
    if (!widget)
        return;
    if (refusesFocus(widget) && widget->focusPolicy() != Qt::NoFocus) {
        if (widget->hasFocus())
            widget->clearFocus();
        widget->setFocusPolicy(Qt::NoFocus);
    }
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        clean(child);
}

bool FocusRingSuppressor::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Polish:
        // Every widget is polished before it is first shown, those added
        // later included.
        if (refusesFocus(widget))
            widget->setFocusPolicy(Qt::NoFocus);
        break;
    case QEvent::WindowActivate:
        if (widget->isWindow()) {
            // After the activation has given the focus back.
            QTimer::singleShot(0, widget, [widget] {
                QWidget* focus = widget->focusWidget();
                if (focus && !editsText(focus))
                    focus->clearFocus();
            });
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace mirelto
