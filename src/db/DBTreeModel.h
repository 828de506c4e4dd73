#pragma once

#include "db/DBModels.h"

#include <QAbstractItemModel>

#include <vector>

namespace mirelto {

// The tree pane's rows over a session's nodes: for a schema, one group per
// top node with its children as rows; for Redis, one section "Keys · {1}"
// holding every node as a row (their own children are not shown). The
// model neither sorts nor filters.
class DBTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        // The node's id; the section's is empty.
        IdRole = Qt::UserRole + 1,
        DetailRole,
        IconRole,
        // The query, or an invalid variant.
        QueryRole,
        // "group", "section" or "row".
        KindRole,
    };

    explicit DBTreeModel(QObject* parent = nullptr);

    // Replaces every row; `flat` is the Redis form.
    void setNodes(std::vector<DBTreeNode> nodes, bool flat);
    const std::vector<DBTreeNode>& nodes() const { return nodes_; }
    bool flat() const { return flat_; }
    // The node behind a row, or none for the Redis section.
    const DBTreeNode* node(const QModelIndex& index) const;
    static QString sectionTitle(qsizetype keys);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Internal ids: 0 for top rows, 1 + the parent's row for children.
    std::vector<DBTreeNode> nodes_;
    bool flat_ = false;
};

} // namespace mirelto
