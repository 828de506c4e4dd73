#pragma once

#include <QObject>

namespace mirelto {

// The keys every sheet and dialog shares, wherever its focus is: Ctrl+W
// cancels it as Escape does, and Ctrl+Q quits the application as it does
// without a sheet (the quit shortcut of the menus is otherwise shut out by
// the modal sheet).
class SheetKeys : public QObject {
    Q_OBJECT
public:
    // Installs the keys on the running application once; later calls do
    // nothing.
    static void install();
    static bool installed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SheetKeys(QObject* parent);
};

} // namespace mirelto
