/*
 * Shows the client's history as a flat list of rows, each holding an entry's id and its index in
 * the history instead of a copy. A history change or a new query runs the filter over the whole
 * history again and swaps the rows. Reads go back to the client through the row's index.
 */
#include "api/ApiHistoryModel.h"

#include "api/ApiClient.h"

namespace mirelto {

ApiHistoryModel::ApiHistoryModel(ApiClient& client, QObject* parent) : ApiListRows(parent), client_(client)
{
    rebuild();
    connect(&client_, &ApiClient::historyChanged, this, &ApiHistoryModel::rebuild);
}

void ApiHistoryModel::setQuery(const QString& query)
{
    if (query == filter_.query())
        return;
    filter_ = ApiSidebarLogic::Filter(query);
    rebuild();
}

void ApiHistoryModel::rebuild()
{
    const std::vector<ApiHistoryEntry>& history = client_.history();
    std::vector<Row> next;
    next.reserve(history.size());
    for (size_t i = 0; i < history.size(); ++i) {
        if (ApiSidebarLogic::matches(history[i].request, filter_))
            next.push_back({history[i].id, int(i)});
    }
    // Rows are matched by id alone, as a new send at the front moves every older entry's index up
    // by one; replaceRows then stores the fresh indexes.
    replaceRows(rows_, std::move(next), [](const Row& a, const Row& b) { return a.id == b.id; });
}

int ApiHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

const ApiHistoryEntry* ApiHistoryModel::entry(int row) const
{
    if (row < 0 || size_t(row) >= rows_.size())
        return nullptr;
    const Row& r = rows_[size_t(row)];
    const std::vector<ApiHistoryEntry>& history = client_.history();
    // Between a history change and the rebuild an index can be past the end or name another entry,
    // so the id must match too.
    if (r.at < 0 || size_t(r.at) >= history.size() || history[size_t(r.at)].id != r.id)
        return nullptr;
    return &history[size_t(r.at)];
}

QVariant ApiHistoryModel::data(const QModelIndex& index, int role) const
{
    const ApiHistoryEntry* e = entry(index.row());
    if (!e || index.column() != 0)
        return {};
    if (role == Qt::DisplayRole)
        return e->request.title();
    if (role == Qt::ToolTipRole)
        return e->request.url;
    return {};
}

} // namespace mirelto
