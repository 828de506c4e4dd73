/*
 * Marks a widget with a dynamic property and answers Qt's accessibility queries for marked widgets
 * with an interface that is invisible and has no text. Set the mark before Qt first asks for the
 * widget's interface, because Qt caches the one it gets.
 */
#include "guide/views/Decorative.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace mirelto::Decorative {

namespace {

const char* const kProperty = "mireltoDecorative";

class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Graphic) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->property(kProperty).toBool())
        return new HiddenAccessible(w);
    // Null lets Qt go on to its other factories, so unmarked widgets keep their usual interface.
    return nullptr;
}

} // namespace

void hideFromAccessibility(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
    widget->setProperty(kProperty, true);
}

bool hidden(const QWidget* widget)
{
    return widget->property(kProperty).toBool();
}

} // namespace mirelto::Decorative
