/*
 * Keeps at most one sheet open, for the front of the store's list: each breaksChanged compares
 * ids, keeps a sheet that still matches, so its edits survive, and otherwise replaces it.
 */
#include "network/views/BreakpointPresenter.h"

#include "network/views/BreakpointSheet.h"
#include "store/AppStore.h"

namespace mirelto {

BreakpointPresenter::BreakpointPresenter(AppStore& store, QWidget* window)
    : QObject(window), store_(store), window_(window)
{
    connect(&store_, &AppStore::breaksChanged, this, &BreakpointPresenter::follow);
    follow();
}

BreakpointPresenter::~BreakpointPresenter()
{
    dismiss();
}

void BreakpointPresenter::follow()
{
    const auto& breaks = store_.breaks();
    if (breaks.empty()) {
        dismiss();
        return;
    }
    if (sheet_ && sheet_->hit().id() == breaks.front().id())
        return;
    dismiss();
    sheet_ = new BreakpointSheet(store_, breaks.front(), window_);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->open();
}

void BreakpointPresenter::dismiss()
{
    if (!sheet_)
        return;
    BreakpointSheet* sheet = sheet_;
    sheet_ = nullptr;
    // Release comes first: QDialog's close handling calls reject, which an unreleased sheet
    // ignores.
    sheet->release();
    sheet->close();
}

} // namespace mirelto
