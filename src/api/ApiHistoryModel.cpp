#include "api/ApiHistoryModel.h"

#include "api/ApiClient.h"

namespace mirelto {

ApiHistoryModel::ApiHistoryModel(ApiClient& client, QObject* parent) : QAbstractListModel(parent), client_(client)
{
    rebuild();
    connect(&client_, &ApiClient::historyChanged, this, &ApiHistoryModel::rebuild);
}

void ApiHistoryModel::setQuery(const QString& query)
{
    if (query == filter_.query())
        return;
    filter_ = ApiSidebarRules::Filter(query);
    rebuild();
}

void ApiHistoryModel::rebuild()
{
    const std::vector<ApiHistoryEntry>& history = client_.history();
    std::vector<Row> next;
    next.reserve(history.size());
    for (size_t i = 0; i < history.size(); ++i) {
        if (ApiSidebarRules::matches(history[i].request, filter_))
            next.push_back({history[i].id, int(i)});
    }
    const size_t oldN = rows_.size();
    const size_t newN = next.size();
    size_t p = 0;
    while (p < oldN && p < newN && rows_[p].id == next[p].id)
        ++p;
    size_t s = 0;
    while (s < oldN - p && s < newN - p && rows_[oldN - 1 - s].id == next[newN - 1 - s].id)
        ++s;
    const size_t oldMid = oldN - p - s;
    const size_t newMid = newN - p - s;
    if (oldMid > 0) {
        beginRemoveRows({}, int(p), int(p + oldMid - 1));
        rows_.erase(rows_.begin() + qsizetype(p), rows_.begin() + qsizetype(p + oldMid));
        endRemoveRows();
    }
    if (newMid > 0) {
        beginInsertRows({}, int(p), int(p + newMid - 1));
        rows_.insert(rows_.begin() + qsizetype(p), next.begin() + qsizetype(p), next.begin() + qsizetype(p + newMid));
        endInsertRows();
    }
    rows_ = std::move(next);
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
