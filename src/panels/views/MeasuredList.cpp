/*
 * Lays a list out with cheap size hints first, then measures the rows that fill the viewport and
 * lays out again if a height changed. Both measureInView and measureBottom go through measureFrom,
 * which needs an item delegate that is also a LazyRows and otherwise reports no change.
 */
#include "panels/views/MeasuredList.h"

#include <QAbstractItemDelegate>
#include <QPersistentModelIndex>

namespace mirelto {

void LazyRows::relayoutLater(const QAbstractItemDelegate* delegate, const QModelIndex& index)
{
    auto* self = const_cast<QAbstractItemDelegate*>(delegate);
    // The persistent index follows its row through insertions and removals until the queued call
    // runs, and turns invalid if the row is gone.
    QMetaObject::invokeMethod(
        self,
        [self, at = QPersistentModelIndex(index)] {
            if (at.isValid())
                Q_EMIT self->sizeHintChanged(at);
        },
        Qt::QueuedConnection);
}

void MeasuredList::doItemsLayout()
{
    QListView::doItemsLayout();
    if (measuring_)
        measureInView();
}

void MeasuredList::layoutUnmeasured()
{
    measuring_ = false;
    executeDelayedItemsLayout();
    measuring_ = true;
}

void MeasuredList::measureInView()
{
    if (!model() || model()->rowCount() == 0)
        return;
    const QModelIndex top = indexAt(QPoint(1, 1));
    // A top row that starts 10 pixels above the edge has top() at -10, so 10 more pixels are
    // covered. The base layout is called because the override would measure again.
    if (top.isValid() && measureFrom(top.row(), viewport()->height() - visualRect(top).top(), 1))
        QListView::doItemsLayout();
}

void MeasuredList::measureBottom()
{
    if (model() && model()->rowCount() > 0 && measureFrom(model()->rowCount() - 1, viewport()->height(), -1))
        QListView::doItemsLayout();
}

bool MeasuredList::measureFrom(int first, int height, int step)
{
    const auto* rows = dynamic_cast<const LazyRows*>(itemDelegate());
    if (!rows)
        return false;
    bool changed = false;
    int covered = 0;
    const int count = model()->rowCount();
    for (int row = first; row >= 0 && row < count && covered < height; row += step) {
        const QModelIndex index = model()->index(row, 0);
        // measure() stands first so that a row is measured even after an earlier one has changed.
        changed = rows->measure(index) || changed;
        covered += itemDelegate()->sizeHint(QStyleOptionViewItem(), index).height();
    }
    return changed;
}

} // namespace mirelto
