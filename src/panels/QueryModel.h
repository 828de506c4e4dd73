#pragma once

#include "store/Snapshots.h"

#include <QAbstractListModel>
#include <QColor>

#include <optional>
#include <utility>
#include <vector>

namespace mirelto {

class AppStore;
class FocusWatch;

// The focused app's data-query cache: the queries whose hash holds the
// filter, in the app's order, and the count of every state over all of them.
class QueryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { HashRole = Qt::UserRole + 1, StateRole };

    explicit QueryModel(AppStore& store, QObject* parent = nullptr);

    // The derived state of a query: the first of fetching, paused, error,
    // pending, then stale or fresh while observed, else inactive.
    static QString state(const QueryInfo& query);
    static QColor color(const QString& state);

    const QuerySnapshot* snapshot() const { return snapshot_ ? &*snapshot_ : nullptr; }
    bool connected() const;
    FocusWatch* focus() const { return focus_; }

    QString query() const { return query_; }
    void setQuery(const QString& query);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const QueryInfo& info(int row) const { return snapshot_->queries[size_t(shown_[size_t(row)])]; }
    std::optional<int> rowOfHash(const QString& hash) const;

    // Each state that occurs with its count, over all queries, in
    // code-point order of the names.
    const std::vector<std::pair<QString, int>>& pills() const { return pills_; }
    // The first query with this hash, filter or not.
    const QueryInfo* find(const QString& hash) const;

    void refresh();
    void invalidateAll();
    void act(const QString& action, const QString& hash);

Q_SIGNALS:
    void snapshotChanged();

private:
    void reload();
    void filter();

    AppStore& store_;
    FocusWatch* focus_;
    std::optional<QuerySnapshot> snapshot_;
    std::vector<QString> states_;
    std::vector<int> shown_;
    std::vector<std::pair<QString, int>> pills_;
    QString query_;
};

} // namespace mirelto
