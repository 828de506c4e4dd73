/*
 * Holds on to an item's id and puts the view's selection back on its row whenever the rows change.
 * Picks by the user and calls to `select` both set the id and end in `resync`, which finds the
 * row, corrects the view and emits `changed`. The view must have its model before this is built.
 */
#include "panels/views/KeptSelection.h"

#include "ui/FrameClock.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace mirelto {

KeptSelection::KeptSelection(QAbstractItemView* view, int idRole, RowOf rowOf, QObject* parent)
    : QObject(parent), view_(view), idRole_(idRole), rowOf_(std::move(rowOf)),
      later_(new FrameUpdate([this] { resync(); }, this))
{
    QAbstractItemModel* model = view_->model();
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (syncing_)
            return;
        const QModelIndexList picked = view_->selectionModel()->selectedIndexes();
        // Rows that go away also empty the selection; the id is kept so the item can be found
        // again.
        if (picked.isEmpty())
            return;
        id_ = picked.front().data(idRole_).toUuid();
        resync();
    });
    connect(model, &QAbstractItemModel::rowsInserted, later_, &FrameUpdate::request);
    connect(model, &QAbstractItemModel::rowsRemoved, later_, &FrameUpdate::request);
    // A reset leaves the view without its selection at once: show it again
    // before anything paints.
    connect(model, &QAbstractItemModel::modelReset, this, &KeptSelection::resync);
}

void KeptSelection::select(const QUuid& id)
{
    id_ = id;
    resync();
}

void KeptSelection::resync()
{
    // This call does the work of any update still waiting.
    later_->cancel();
    row_ = id_ ? rowOf_(*id_) : std::nullopt;
    // Selecting below emits `selectionChanged` at once; the flag keeps the handler from calling
    // back in here.
    syncing_ = true;
    QItemSelectionModel* selection = view_->selectionModel();
    if (row_) {
        const QModelIndex i = view_->model()->index(*row_, 0);
        if (!selection->isSelected(i))
            selection->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selection->clearSelection();
    }
    syncing_ = false;
    Q_EMIT changed();
}

} // namespace mirelto
