#pragma once

#include "api/ApiSidebarLogic.h"

#include "api/ApiListRows.h"

#include <vector>

namespace mirelto {

class ApiClient;

// The send history of the API client's sidebar, newest first, as the filter
// leaves it. A new send inserts one row; rows that stay are not redrawn.
class ApiHistoryModel : public ApiListRows {
    Q_OBJECT
public:
    explicit ApiHistoryModel(ApiClient& client, QObject* parent = nullptr);

    ApiClient& client() const { return client_; }
    const QString& query() const { return filter_.query(); }
    void setQuery(const QString& query);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The entry of a row as the store holds it now; null when it is gone.
    const ApiHistoryEntry* entry(int row) const;

private:
    struct Row {
        QString id;
        int at = -1;
    };
    void rebuild();

    ApiClient& client_;
    ApiSidebarLogic::Filter filter_;
    std::vector<Row> rows_;
};

} // namespace mirelto
