/*
 * Keeps a filtered view of a growing, front-trimmed list by storing the serials of the rows that
 * pass. Feed signals drive it: takeAppended tests the untested tail, takeDropped trims serials
 * below the list's front, and takeChanged retests one row. Filter changes go through refilter,
 * scope changes through the coalescer to the same pass. The stored serials ascend even when rows
 * are displayed newest first, and next_ marks where testing stopped.
 */
#include "panels/FeedFilterModel.h"

#include "panels/TurnCoalescer.h"
#include "store/AppStore.h"

#include <algorithm>

namespace mirelto {

FeedFilterModel::FeedFilterModel(ListFeed* feed, InView inView, QObject* parent)
    : QAbstractListModel(parent), later_(new TurnCoalescer([this] { refilter(); }, this)), inView_(std::move(inView))
{
    // Positions in the signals are not relied on: serials say what is new
    // and what went, whatever order and batch sizes the list reports in.
    connect(feed, &ListFeed::appended, this, &FeedFilterModel::takeAppended);
    connect(feed, &ListFeed::dropped, this, &FeedFilterModel::takeDropped);
    connect(feed, &ListFeed::rowChanged, this, &FeedFilterModel::takeChanged);
    connect(feed, &ListFeed::reset, this, &FeedFilterModel::refilter);
    // The list announces the whole change last.
    connect(feed, &ListFeed::changed, this, &FeedFilterModel::fed);
}

FeedFilterModel::InView FeedFilterModel::inViewOf(const AppStore& store)
{
    return [&store](const QUuid& device) { return store.matches(device); };
}

void FeedFilterModel::followScope(AppStore& store)
{
    connect(&store, &AppStore::devicesChanged, this, &FeedFilterModel::refilterLater);
    connect(&store, &AppStore::selectedDeviceChanged, this, &FeedFilterModel::refilterLater);
    connect(&store, &AppStore::scopeChanged, this, &FeedFilterModel::refilterLater);
}

int FeedFilterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

std::optional<int> FeedFilterModel::rowOfSerial(qint64 serial) const
{
    // Binary search works because the shown serials ascend in either display order; at() then
    // turns the position into a model row.
    auto it = std::lower_bound(shown_.begin(), shown_.end(), serial);
    if (it == shown_.end() || *it != serial)
        return std::nullopt;
    return at(int(it - shown_.begin()));
}

void FeedFilterModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    refilter();
}

void FeedFilterModel::startPass()
{
    lowered_ = query_.toLower();
    prepareFilter();
}

void FeedFilterModel::refilter()
{
    // This pass covers whatever a queued one would have done, so the queued one is dropped.
    later_->cancel();
    beginResetModel();
    shown_.clear();
    beforeRefilter();
    startPass();
    const qsizetype n = sourceSize();
    const qint64 front = sourceSerial(0);
    for (qsizetype row = 0; row < n; ++row) {
        if (accepts(row))
            shown_.push_back(front + row);
    }
    next_ = front + n;
    endResetModel();
}

void FeedFilterModel::refilterLater()
{
    later_->request();
}

bool FeedFilterModel::refilterPending() const
{
    return later_->pending();
}

void FeedFilterModel::takeAppended()
{
    const qsizetype n = sourceSize();
    const qint64 front = sourceSerial(0);
    const qint64 end = front + n;
    // Resumes after the last tested row. With next_ 105 and front 103 testing starts at row 2; if
    // the list has already trimmed to front 110, it starts at row 0.
    qsizetype row = qsizetype(std::max<qint64>(next_, front) - front);
    // Moved on before any row signal, so a slot that triggers takeChanged sees these serials as
    // tested.
    next_ = end;
    if (row < n) {
        startPass();
        std::vector<qint64> fresh;
        for (; row < n; ++row) {
            if (accepts(row))
                fresh.push_back(front + row);
        }
        // Rows the list dropped before this model saw them may still be
        // shown; they go first so the shown serials stay in order.
        takeDropped();
        if (!fresh.empty()) {
            // New serials go to the back of the deque, which is model row 0 when newest stands
            // first.
            const int first = newestFirst_ ? 0 : int(shown_.size());
            beginInsertRows({}, first, first + int(fresh.size()) - 1);
            shown_.insert(shown_.end(), fresh.begin(), fresh.end());
            endInsertRows();
        }
    }
    afterFeed();
    Q_EMIT appendedBatch();
}

void FeedFilterModel::takeDropped()
{
    const qint64 front = sourceSerial(0);
    auto cut = std::lower_bound(shown_.begin(), shown_.end(), front);
    const qsizetype k = cut - shown_.begin();
    // Skips serials that were dropped before they were tested.
    next_ = std::max(next_, front);
    if (k > 0) {
        // The oldest serials lie at the bottom when newest stands first: with 3 shown and 1
        // dropped, model row 2 goes.
        const int first = newestFirst_ ? int(shown_.size() - k) : 0;
        beginRemoveRows({}, first, first + int(k) - 1);
        shown_.erase(shown_.begin(), cut);
        endRemoveRows();
    }
    afterFeed();
}

void FeedFilterModel::takeChanged(qsizetype row)
{
    const qint64 serial = sourceSerial(row);
    // A row not tested yet is left to takeAppended, which will read its current content.
    if (serial >= next_)
        return;
    const std::optional<int> at = rowOfSerial(serial);
    const bool passes = (startPass(), accepts(row));
    if (at && passes) {
        const QModelIndex i = index(*at);
        Q_EMIT dataChanged(i, i);
    } else if (at != std::nullopt || passes) {
        // Whether it passes changed: rare enough to place it by a full pass.
        refilter();
    }
}

} // namespace mirelto
