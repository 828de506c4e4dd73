#pragma once

#include "network/views/BreakpointSheet.h"

#include <QObject>
#include <QPointer>

namespace mirelto {

class AppStore;

// Shows the breakpoint sheet over a window for the first pending hit while
// any is pending; a new first hit gets a sheet of its own.
class BreakpointPresenter : public QObject {
    Q_OBJECT
public:
    BreakpointPresenter(AppStore& store, QWidget* window);
    ~BreakpointPresenter() override;

    BreakpointSheet* sheet() const { return sheet_; }

private:
    void follow();
    void dismiss();

    AppStore& store_;
    QWidget* window_;
    QPointer<BreakpointSheet> sheet_;
};

} // namespace mirelto
