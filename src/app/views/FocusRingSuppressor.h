#pragma once

#include <QObject>

class QWidget;

namespace mirelto {

// The application's keyboard focus rules, for every window and every widget
// created later: buttons, pop-up pickers, segmented controls, tab strips and
// sliders take the focus from Tab and Shift+Tab only, never from a click (so
// a click leaves no focus ring behind, and the keyboard still reaches every
// control); Tab passes over scroll areas to the controls inside them and
// scrolls the one it reaches into view; and when a window is activated
// whatever holds the focus gives it up unless it is a text field, whose
// editing goes on.
class FocusRingSuppressor : public QObject {
    Q_OBJECT
public:
    // Installs the rules on the running application once; later calls do
    // nothing.
    static void install();
    static bool installed();

    // Whether the rules keep clicks from giving this widget the focus.
    static bool refusesFocus(const QWidget* widget);
    // The focus policy the rules leave a widget with.
    static Qt::FocusPolicy policyFor(const QWidget* widget);
    // Whether the widget edits text, so keeps its focus.
    static bool editsText(const QWidget* widget);
    // Applies the rules to a widget and all its children now.
    static void clean(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRingSuppressor(QObject* parent);
};

} // namespace mirelto
