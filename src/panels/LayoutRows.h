#pragma once

#include "store/Snapshots.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace mirelto {

// One visible line of the layout tree. The node stays owned by the
// snapshot the rows were made from.
struct LayoutRow {
    const LayoutNode* node = nullptr;
    int depth = 0;
    // No expand control.
    bool leaf = true;

    bool operator==(const LayoutRow&) const = default;
};

namespace LayoutTree {

// The "testID" string of a node's props, if any.
std::optional<QString> testID(const LayoutNode& node);

// The rows of the tree: with a query, every matching node at depth 0;
// without, the open subtrees, components hidden and their children lifted
// when `hostsOnly` is set. Walks without recursion.
std::vector<LayoutRow> rows(const LayoutSnapshot& snapshot, bool hostsOnly, const QSet<QString>& open,
                            const QString& query);

// The ids of every node above tree level `depth`, the root excluded.
QSet<QString> initialOpen(const LayoutSnapshot& snapshot, int depth);

} // namespace LayoutTree

} // namespace mirelto
