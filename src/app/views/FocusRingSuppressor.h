#pragma once

#include <QObject>

class QWidget;

namespace mirelto {

// The application's keyboard focus rules, for every window and every widget
// created later: buttons, pop-up pickers, segmented controls, tab strips and
// sliders never take keyboard focus (so they never show a focus ring), and
// when a window is activated whatever holds the focus gives it up unless it
// is a text field, whose editing goes on.
class FocusRingSuppressor : public QObject {
    Q_OBJECT
public:
    // Installs the rules on the running application once; later calls do
    // nothing.
    static void install();
    static bool installed();

    // Whether the rules take keyboard focus away from this widget.
    static bool refusesFocus(const QWidget* widget);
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
