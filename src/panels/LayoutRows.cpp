/*
 * Flattens the node tree of a snapshot into display rows and picks the ids that start open. Both
 * walks use an explicit stack of nodes with their depths, start at the root's children and visit
 * parents before their children. The results of rows point into the snapshot, which must outlive
 * them.
 */
#include "panels/LayoutRows.h"

namespace mirelto::LayoutTree {

namespace {

struct Pending {
    const LayoutNode* node;
    int depth;
};

void pushChildren(std::vector<Pending>& stack, const LayoutNode& node, int depth)
{
    // Pushed last to first, so that the first child is popped first and the rows keep the order of
    // the tree.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
        stack.push_back({&*it, depth});
}

bool matches(const LayoutNode& node, const QString& key)
{
    if (node.name.toLower().contains(key) || node.text.toLower().contains(key))
        return true;
    const auto id = testID(node);
    return id && id->toLower().contains(key);
}

} // namespace

std::optional<QString> testID(const LayoutNode& node)
{
    if (const JSONValue* id = node.props.find(u"testID"); id && id->isString())
        return id->toString();
    return std::nullopt;
}

std::vector<LayoutRow> rows(const LayoutSnapshot& snapshot, bool hostsOnly, const QSet<QString>& open,
                            const QString& query)
{
    std::vector<LayoutRow> out;
    if (!snapshot.root)
        return out;
    const QString key = query.toLower();
    std::vector<Pending> stack;
    pushChildren(stack, *snapshot.root, 0);
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        const LayoutNode& node = *at.node;
        if (!key.isEmpty()) {
            if (matches(node, key))
                out.push_back({&node, 0, true});
            // A search goes below every node, matching or not, and ignores both the open set and
            // the hosts-only switch.
            pushChildren(stack, node, 0);
        } else if (!hostsOnly || node.host) {
            out.push_back({&node, at.depth, node.children.empty()});
            if (open.contains(node.id))
                pushChildren(stack, node, at.depth + 1);
        } else {
            // A hidden component passes its own depth on and needs no opening: a host inside a
            // component at depth 2 is itself listed at depth 2.
            pushChildren(stack, node, at.depth);
        }
    }
    return out;
}

QSet<QString> initialOpen(const LayoutSnapshot& snapshot, int depth)
{
    QSet<QString> out;
    if (!snapshot.root || depth <= 0)
        return out;
    std::vector<Pending> stack;
    pushChildren(stack, *snapshot.root, 0);
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        // With a depth of 6, nodes at depths 0 to 5 are opened; those at depth 6 are visible but
        // closed.
        if (at.depth >= depth)
            continue;
        out.insert(at.node->id);
        pushChildren(stack, *at.node, at.depth + 1);
    }
    return out;
}

} // namespace mirelto::LayoutTree
