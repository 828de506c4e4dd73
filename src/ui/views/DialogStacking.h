#pragma once

#include <QObject>

class QWidget;

namespace mirelto {

// Keeps every sheet and dialog above the window it belongs to and gives it
// the focus, for every dialog of the application, those made later
// included. A window manager stacks a dialog by its transient parent only
// when it is told; without this a window-modal sheet could end up behind its
// window, which then ignores every click while the sheet cannot be seen.
class DialogStacking : public QObject {
    Q_OBJECT
public:
    // Installs the rule on the running application once; later calls do
    // nothing.
    static void install();
    static bool installed();

    // Whether the rule applies to this window: a dialog or sheet, or any
    // modal window.
    static bool applies(const QWidget* window);
    // The window a dialog belongs to; none for a dialog of its own.
    static QWidget* owner(const QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogStacking(QObject* parent);
    static void link(QWidget* dialog);
    static void bringForwardSoon(QWidget* dialog);
};

} // namespace mirelto
