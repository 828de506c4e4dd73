/*
 * Lists the focused device's queries from a copy of the store's snapshot. reload() takes the copy,
 * works out a state for each query and the counts per state, and then calls filter(), which picks
 * the rows to show. states_ runs parallel to the snapshot's queries, and shown_ holds indices into
 * both, so these must be rebuilt together. The actions only pass requests to the store; the list
 * changes when queriesChanged or a new focus leads to another reload().
 */
#include "panels/QueryModel.h"

#include "panels/FocusWatch.h"
#include "store/AppStore.h"
#include "ui/Theme.h"

#include <map>

namespace mirelto {

QueryModel::QueryModel(AppStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(store), focus_(new FocusWatch(store, this))
{
    connect(&store_, &AppStore::queriesChanged, this, [this](const QUuid& device) {
        if (focus_->id() == device)
            reload();
    });
    connect(focus_, &FocusWatch::idChanged, this, &QueryModel::reload);
    // Slots run in the order they were connected: the stored snapshot of the new focus shows
    // first, then a fresh one is asked for.
    connect(focus_, &FocusWatch::idChanged, this, &QueryModel::refresh);
    reload();
}

// The order of the tests decides. A failed query that is being fetched again is "fetching", not
// "error", and a stale one without observers is "inactive", because staleness counts only while
// something observes it.
QString QueryModel::state(const QueryInfo& q)
{
    if (q.fetchStatus == u"fetching")
        return QStringLiteral("fetching");
    if (q.fetchStatus == u"paused")
        return QStringLiteral("paused");
    if (q.status == u"error")
        return QStringLiteral("error");
    if (q.status == u"pending" || q.status == u"loading")
        return QStringLiteral("pending");
    if (q.observers != 0)
        return q.stale ? QStringLiteral("stale") : QStringLiteral("fresh");
    return QStringLiteral("inactive");
}

QColor QueryModel::color(const QString& state)
{
    if (state == u"fresh")
        return Theme::green();
    if (state == u"fetching")
        return Theme::blue();
    if (state == u"stale")
        return Theme::orange();
    if (state == u"error")
        return Theme::red();
    if (state == u"pending")
        return Theme::purple();
    // Covers "paused" and "inactive".
    return Theme::gray();
}

bool QueryModel::connected() const
{
    return focus_->connected();
}

void QueryModel::reload()
{
    snapshot_.reset();
    states_.clear();
    pills_.clear();
    if (focus_->id()) {
        if (auto it = store_.queries().find(*focus_->id()); it != store_.queries().end())
            snapshot_ = it->second;
    }
    if (snapshot_) {
        std::map<QString, int> counts;
        states_.reserve(snapshot_->queries.size());
        for (const QueryInfo& q : snapshot_->queries) {
            states_.push_back(state(q));
            // Counts cover the whole snapshot, not only the rows the filter shows: three fresh
            // queries and one stale give fresh 3 and stale 1.
            ++counts[states_.back()];
        }
        // The state names are ASCII, so the map's order is code-point order.
        pills_.assign(counts.begin(), counts.end());
    }
    filter();
    Q_EMIT snapshotChanged();
}

void QueryModel::filter()
{
    beginResetModel();
    shown_.clear();
    const QString lowered = query_.toLower();
    if (snapshot_) {
        for (int i = 0; i < int(snapshot_->queries.size()); ++i) {
            // Both sides are lower-cased, so case does not matter. If only queries 0 and 2 match,
            // shown_ is {0, 2} and row 1 stands for query 2.
            if (lowered.isEmpty() || snapshot_->queries[size_t(i)].hash.toLower().contains(lowered))
                shown_.push_back(i);
        }
    }
    endResetModel();
}

void QueryModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    filter();
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case HashRole:
        return info(index.row()).hash;
    case StateRole:
        // The row is turned into a snapshot index first, since states_ is not filtered.
        return states_[size_t(shown_[size_t(index.row())])];
    default:
        return {};
    }
}

// Looks among the shown rows only, so a query hidden by the filter gives nothing here while find()
// still returns it.
std::optional<int> QueryModel::rowOfHash(const QString& hash) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (info(row).hash == hash)
            return row;
    }
    return std::nullopt;
}

const QueryInfo* QueryModel::find(const QString& hash) const
{
    if (!snapshot_)
        return nullptr;
    for (const QueryInfo& q : snapshot_->queries) {
        // The pointer leads into snapshot_ and must not be kept past the next reload(), which
        // replaces the snapshot.
        if (q.hash == hash)
            return &q;
    }
    return nullptr;
}

void QueryModel::refresh()
{
    store_.send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("query.refresh")}}));
}

void QueryModel::invalidateAll()
{
    store_.queryAction(QStringLiteral("invalidateAll"), QString());
}

void QueryModel::act(const QString& action, const QString& hash)
{
    store_.queryAction(action, hash);
}

} // namespace mirelto
