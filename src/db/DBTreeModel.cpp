/*
 * Presents a session's nodes to Qt views as a tree of at most two levels. An index carries its
 * level in its internal id, so parent() and node() find their way by arithmetic and keep no
 * pointers into the nodes. In the flat form the nodes sit under a single section that has no node
 * behind it; otherwise they are the top rows and their children the second level. setNodes
 * replaces everything inside a model reset, which ends the life of earlier indexes and node
 * pointers.
 */
#include "db/DBTreeModel.h"

#include "localisation/FeatureStrings.h"

namespace mirelto {

DBTreeModel::DBTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void DBTreeModel::setNodes(std::vector<DBTreeNode> nodes, bool flat)
{
    // Both fields change inside the reset, because rowCount and node read them together.
    beginResetModel();
    nodes_ = std::move(nodes);
    flat_ = flat;
    endResetModel();
}

QString DBTreeModel::sectionTitle(qsizetype keys)
{
    const qint64 n = keys;
    return BL::t(L10nText::of("Keys · {1}", n), L10nText::of("Ключи · {1}", n));
}

// Expects an index made by index() since the last reset, as rows are not range checked here. In
// the grouped form, id 2 with row 3 gives the fourth child of nodes_[1].
const DBTreeNode* DBTreeModel::node(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const quintptr up = index.internalId();
    if (up == 0)
        return flat_ ? nullptr : &nodes_[size_t(index.row())];
    if (flat_)
        return &nodes_[size_t(index.row())];
    const auto& group = nodes_[size_t(up - 1)];
    return &(*group.children)[size_t(index.row())];
}

QModelIndex DBTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, quintptr(0));
    // The added 1 keeps a child of row 0 apart from a top row, whose id is 0.
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex DBTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int DBTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return flat_ ? 1 : int(nodes_.size());
    // Rows of the second level report no children, which is what limits the depth to two.
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    if (flat_)
        return int(nodes_.size());
    const auto& children = nodes_[size_t(parent.row())].children;
    return children ? int(children->size()) : 0;
}

int DBTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant DBTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Null for the section alone, so each role below needs an answer without a node.
    const DBTreeNode* n = node(index);
    const bool top = index.internalId() == 0;
    switch (role) {
    case Qt::DisplayRole:
        return n ? n->name : sectionTitle(qsizetype(nodes_.size()));
    case Qt::ToolTipRole:
        // Group labels have no tooltip; rows show what a click runs.
        if (!n || top)
            return {};
        return n->query.value_or(n->name);
    case IdRole:
        return n ? n->id : QString();
    case DetailRole:
        return n ? n->detail : QString();
    case IconRole:
        return n ? n->icon : QString();
    case QueryRole:
        if (n && !top && n->query)
            return *n->query;
        return {};
    case KindRole:
        return !top ? QStringLiteral("row") : n ? QStringLiteral("group") : QStringLiteral("section");
    default:
        return {};
    }
}

Qt::ItemFlags DBTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace mirelto
