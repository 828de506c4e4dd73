#include "app/views/FocusRingSuppressor.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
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

// A scroll area of widgets, not a list or a text that keys move through.
bool plainScrollArea(const QWidget* w)
{
    return qobject_cast<const QScrollArea*>(w) != nullptr;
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

Qt::FocusPolicy FocusRingSuppressor::policyFor(const QWidget* w)
{
    if (!w)
        return Qt::NoFocus;
    const Qt::FocusPolicy policy = w->focusPolicy();
    // Tab goes to the controls a scroll area holds, not to the area; a click
    // still lets the keys scroll it.
    if (plainScrollArea(w))
        return (policy & Qt::ClickFocus) ? Qt::ClickFocus : Qt::NoFocus;
    if (!refusesFocus(w))
        return policy;
    // A control that takes no focus at all keeps it that way.
    return (policy & Qt::TabFocus) ? Qt::TabFocus : Qt::NoFocus;
}

void FocusRingSuppressor::clean(QWidget* widget)
{
    if (!widget)
        return;
    const Qt::FocusPolicy policy = policyFor(widget);
    if (policy != widget->focusPolicy()) {
        if (widget->hasFocus() && policy == Qt::NoFocus)
            widget->clearFocus();
        widget->setFocusPolicy(policy);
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
        if (const Qt::FocusPolicy policy = policyFor(widget); policy != widget->focusPolicy())
            widget->setFocusPolicy(policy);
        break;
    case QEvent::FocusIn: {
        // A control reached by Tab inside a scroll area is scrolled into view.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            for (QWidget* p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget()
                    && area->widget()->isAncestorOf(widget))
                    area->ensureWidgetVisible(widget);
            }
        }
        break;
    }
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
