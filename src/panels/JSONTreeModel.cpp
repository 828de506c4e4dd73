/*
 * Shows a JSON value as a one-column tree of lines and changes that tree in place when a newer
 * value comes. A hidden top node owns a single root line; deeper nodes are built when their line
 * is opened and destroyed when it is closed. User folding goes through populate and close, new
 * values through update, which recurses into open lines and matches arrays by position and objects
 * by key. After the initial build, insertChildren and removeChildren make the structural changes,
 * keeping row numbers, the line count and the model signals in step.
 */
#include "panels/JSONTreeModel.h"

#include "panels/TextPrefix.h"

#include <algorithm>

namespace mirelto {

struct JSONTreeModel::Node {
    Node* parent = nullptr;
    // Position in the parent's children, cached so that indexOf needs no search; renumber must run
    // after any shift.
    qsizetype row = 0;
    int depth = 0;
    QString label;
    JSONValue value;
    // Marks the closing line that stands for members beyond childLimit. It is always the last
    // child, which hasMore relies on.
    bool more = false;
    qsizetype hidden = 0;
    // Children exist exactly while an array or object line is open.
    bool open = false;
    // Nodes live on the heap, so the raw pointers held in model indexes stay good when this vector
    // shifts its elements.
    std::vector<std::unique_ptr<Node>> children;
    // The display text, made on first request and cleared by update when the value is replaced.
    mutable std::optional<QString> text;

    bool hasMore() const { return !children.empty() && children.back()->more; }
    // Counts the lines of real members, leaving out the closing one.
    qsizetype shown() const { return qsizetype(children.size()) - (hasMore() ? 1 : 0); }
};

namespace {

bool container(const JSONValue& v)
{
    return v.isArray() || v.isObject();
}

} // namespace

JSONTreeModel::JSONTreeModel(QObject* parent) : JSONTreeModel(QString(), JSONValue(), parent) { }

JSONTreeModel::JSONTreeModel(const QString& label, const JSONValue& value, QObject* parent)
    : QAbstractItemModel(parent), top_(std::make_unique<Node>())
{
    // Depth -1 puts the root line at depth 0, which update uses to tell it from deeper lines.
    top_->depth = -1;
    top_->open = true;
    buildRoot(label, value);
}

// Defaulted here because destroying a unique_ptr to Node needs the complete type, defined above.
JSONTreeModel::~JSONTreeModel() = default;

std::unique_ptr<JSONTreeModel::Node> JSONTreeModel::makeChild(Node* parent, QString label, JSONValue value)
{
    auto n = std::make_unique<Node>();
    n->parent = parent;
    n->depth = parent->depth + 1;
    n->label = std::move(label);
    n->value = std::move(value);
    return n;
}

// Counts the node itself and everything built below it; a closed line has no children and counts
// as 1.
qsizetype JSONTreeModel::subtreeLines(const Node& node)
{
    qsizetype n = 1;
    for (const auto& c : node.children)
        n += subtreeLines(*c);
    return n;
}

void JSONTreeModel::renumber(Node* node, qsizetype from)
{
    for (qsizetype i = from; i < qsizetype(node->children.size()); ++i)
        node->children[size_t(i)]->row = i;
}

void JSONTreeModel::buildRoot(const QString& label, const JSONValue& value)
{
    top_->children.clear();
    top_->children.push_back(makeChild(top_.get(), label, value));
    // Children are placed without row signals, as the callers are either the constructor or reset,
    // which wraps this in a model reset.
    Node* root = top_->children.front().get();
    root->children = makeChildren(root);
    renumber(root, 0);
    root->open = true;
    // The hidden top node is not counted: a root with 3 members gives 4 lines.
    lines_ = 1 + qsizetype(root->children.size());
}

void JSONTreeModel::reset(const QString& label, const JSONValue& value)
{
    beginResetModel();
    buildRoot(label, value);
    endResetModel();
    Q_EMIT openChanged(rootIndex(), true);
}

void JSONTreeModel::setValue(const JSONValue& value)
{
    // Works on the existing nodes, so lines that are open stay open where their position or key
    // survives. update does not announce the node it is given, hence the signal for the root here.
    update(top_->children.front().get(), value);
    const QModelIndex root = rootIndex();
    Q_EMIT dataChanged(root, root);
}

void JSONTreeModel::setLabel(const QString& label)
{
    Node* root = top_->children.front().get();
    if (root->label == label)
        return;
    root->label = label;
    const QModelIndex i = rootIndex();
    Q_EMIT dataChanged(i, i, {LabelRole});
}

const JSONValue& JSONTreeModel::value() const
{
    return top_->children.front()->value;
}

QString JSONTreeModel::label() const
{
    return top_->children.front()->label;
}

QModelIndex JSONTreeModel::rootIndex() const
{
    return createIndex(0, 0, top_->children.front().get());
}

JSONTreeModel::Node* JSONTreeModel::nodeOf(const QModelIndex& index) const
{
    // The invalid index stands for the hidden top node, as Qt's models use it for the parent of
    // top-level rows; indexOf does the reverse.
    if (!index.isValid())
        return top_.get();
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex JSONTreeModel::indexOf(Node* node) const
{
    if (node == top_.get())
        return {};
    return createIndex(int(node->row), 0, node);
}

std::vector<std::unique_ptr<JSONTreeModel::Node>> JSONTreeModel::makeChildren(Node* node)
{
    std::vector<std::unique_ptr<Node>> fresh;
    const JSONValue& v = node->value;
    if (!container(v))
        return fresh;
    const qsizetype total = v.size();
    const qsizetype shown = std::min<qsizetype>(total, childLimit);
    // One extra place for the closing line that may follow.
    fresh.reserve(size_t(shown + 1));
    if (v.isArray()) {
        const JSONArray& a = v.toArray();
        for (qsizetype i = 0; i < shown; ++i)
            fresh.push_back(makeChild(node, QString::number(i), a[size_t(i)]));
    } else {
        auto it = v.toObject().begin();
        for (qsizetype i = 0; i < shown; ++i, ++it)
            fresh.push_back(makeChild(node, it->first, it->second));
    }
    if (total > shown) {
        auto m = makeChild(node, QString(), JSONValue());
        m->more = true;
        // With 12 members and 10 shown, the closing line reports 2.
        m->hidden = total - shown;
        fresh.push_back(std::move(m));
    }
    return fresh;
}

void JSONTreeModel::populate(Node* node)
{
    if (node->open || !container(node->value))
        return;
    // Set before the rows are announced, so a slot reacting to the insertion already finds the
    // line open.
    node->open = true;
    insertChildren(node, 0, makeChildren(node));
}

void JSONTreeModel::close(Node* node)
{
    if (!node->open)
        return;
    // Destroys the whole subtree, so what was open inside is forgotten: opening the line again
    // shows its containers closed.
    if (!node->children.empty())
        removeChildren(node, 0, qsizetype(node->children.size()) - 1);
    node->open = false;
}

void JSONTreeModel::insertChildren(Node* node, qsizetype at, std::vector<std::unique_ptr<Node>> fresh)
{
    if (fresh.empty())
        return;
    const qsizetype k = qsizetype(fresh.size());
    // Qt takes an inclusive range: 3 lines inserted at 2 occupy rows 2 to 4. The announcement must
    // come before the vector changes.
    beginInsertRows(indexOf(node), int(at), int(at + k - 1));
    for (auto& f : fresh)
        f->parent = node;
    node->children.insert(node->children.begin() + at, std::make_move_iterator(fresh.begin()),
                          std::make_move_iterator(fresh.end()));
    // Fresh nodes still carry row 0 at this point, and the ones behind them have moved, so
    // numbering restarts at the insertion point.
    renumber(node, at);
    lines_ += k;
    endInsertRows();
}

void JSONTreeModel::removeChildren(Node* node, qsizetype first, qsizetype last)
{
    beginRemoveRows(indexOf(node), int(first), int(last));
    auto b = node->children.begin() + first;
    auto e = node->children.begin() + last + 1;
    qsizetype gone = 0;
    // Must be counted before the erase, which frees the nodes. Open lines among the removed ones
    // take their descendants out of the total too.
    for (auto it = b; it != e; ++it)
        gone += subtreeLines(**it);
    node->children.erase(b, e);
    renumber(node, first);
    lines_ -= gone;
    endRemoveRows();
}

void JSONTreeModel::update(Node* node, const JSONValue& value)
{
    // Read before the assignment below overwrites it; the kind of the old value decides whether
    // children can be matched.
    const JSONValue::Type before = node->value.type();
    node->value = value;
    node->text.reset();
    // A closed line has no child nodes to reconcile; opening it later builds them from the value
    // just stored.
    if (!node->open)
        return;
    if (!container(value)) {
        if (!node->children.empty())
            removeChildren(node, 0, qsizetype(node->children.size()) - 1);
        // The root stays open, so it shows the children of whatever comes next.
        if (node->depth > 0) {
            node->open = false;
            Q_EMIT openChanged(indexOf(node), false);
        }
        return;
    }
    if (before != value.type()) {
        // Positions and keys are different identities: nothing carries over.
        if (!node->children.empty())
            removeChildren(node, 0, qsizetype(node->children.size()) - 1);
        // populate returns early on an open line, so the flag is cleared first. The line is open
        // before and after, so openChanged is not emitted. A root that goes from a plain value to
        // a container also arrives here.
        node->open = false;
        populate(node);
        return;
    }
    if (value.isArray())
        updateArray(node);
    else
        updateObject(node);
}

void JSONTreeModel::updateArray(Node* node)
{
    const JSONArray& a = node->value.toArray();
    const qsizetype total = qsizetype(a.size());
    const qsizetype wanted = std::min<qsizetype>(total, childLimit);
    const qsizetype had = node->shown();
    const qsizetype common = std::min(had, wanted);
    for (qsizetype i = 0; i < common; ++i)
        update(node->children[size_t(i)].get(), a[size_t(i)]);
    // The recursive updates do not announce their own nodes, so one signal covers all lines that
    // were kept.
    if (common > 0)
        Q_EMIT dataChanged(index(0, 0, indexOf(node)), index(int(common - 1), 0, indexOf(node)));
    // The range ends at the last real element; the closing line, if there is one, is left to
    // syncMore.
    if (wanted < had)
        removeChildren(node, wanted, had - 1);
    if (wanted > had) {
        std::vector<std::unique_ptr<Node>> fresh;
        fresh.reserve(size_t(wanted - had));
        for (qsizetype i = had; i < wanted; ++i)
            fresh.push_back(makeChild(node, QString::number(i), a[size_t(i)]));
        insertChildren(node, had, std::move(fresh));
    }
    syncMore(node, wanted, total);
}

// Merges by key in two passes. With a, c, d shown and a, b, d arriving, the first pass removes c;
// the second updates a, inserts b at row 1 and updates d at row 2. Kept lines retain their nodes
// and so their open state.
void JSONTreeModel::updateObject(Node* node)
{
    const JSONObject& o = node->value.toObject();
    const qsizetype total = o.size();
    const qsizetype wanted = std::min<qsizetype>(total, childLimit);
    const auto first = o.begin();
    // Only the first childLimit members count as wanted, so a line whose key slid past that limit
    // is removed even though the object still holds it.
    const auto last = o.begin() + wanted;
    const auto less = [](const JSONObject::Member& m, const QString& key) { return JSONObject::keyLess(m.first, key); };
    const auto kept = [&](const QString& key) {
        // The binary search depends on the object keeping its members in keyLess order.
        auto it = std::lower_bound(first, last, key, less);
        return it != last && it->first == key;
    };

    // Lines whose key is gone, from the back so positions stay valid.
    for (qsizetype i = node->shown() - 1; i >= 0;) {
        if (kept(node->children[size_t(i)]->label)) {
            --i;
            continue;
        }
        qsizetype j = i;
        // Extends the run backwards so that neighbouring gone lines leave in a single removal.
        while (j > 0 && !kept(node->children[size_t(j - 1)]->label))
            --j;
        removeChildren(node, j, i);
        i = j - 1;
    }

    // New keys go in between the kept ones, in key order.
    qsizetype at = 0;
    auto it = first;
    while (it != last) {
        if (at < node->shown() && node->children[size_t(at)]->label == it->first) {
            update(node->children[size_t(at)].get(), it->second);
            ++at;
            ++it;
            continue;
        }
        std::vector<std::unique_ptr<Node>> fresh;
        // Collects new members until the key of the next kept line comes up, so they go in as one
        // insertion. Once the kept lines are used up, it takes all that remain.
        while (it != last && !(at < node->shown() && node->children[size_t(at)]->label == it->first)) {
            fresh.push_back(makeChild(node, it->first, it->second));
            ++it;
        }
        // Read before the vector is moved into the call below.
        const qsizetype k = qsizetype(fresh.size());
        insertChildren(node, at, std::move(fresh));
        at += k;
    }
    if (node->shown() > 0)
        Q_EMIT dataChanged(index(0, 0, indexOf(node)), index(int(node->shown() - 1), 0, indexOf(node)));
    syncMore(node, wanted, total);
}

// Brings the closing line in line with the new total: it is added, given a new count or removed.
// Both updaters call it last, when the real members are already in place, so that it ends up at
// the bottom.
void JSONTreeModel::syncMore(Node* node, qsizetype shown, qsizetype total)
{
    const bool need = total > shown;
    if (node->hasMore()) {
        const qsizetype row = qsizetype(node->children.size()) - 1;
        if (need) {
            node->children.back()->hidden = total - shown;
            const QModelIndex i = index(int(row), 0, indexOf(node));
            Q_EMIT dataChanged(i, i);
        } else {
            removeChildren(node, row, row);
        }
    } else if (need) {
        auto m = makeChild(node, QString(), JSONValue());
        m->more = true;
        m->hidden = total - shown;
        std::vector<std::unique_ptr<Node>> one;
        one.push_back(std::move(m));
        insertChildren(node, qsizetype(node->children.size()), std::move(one));
    }
}

bool JSONTreeModel::isOpen(const QModelIndex& index) const
{
    return index.isValid() && nodeOf(index)->open;
}

bool JSONTreeModel::canOpen(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    const Node* n = nodeOf(index);
    // An empty array or object has nothing to unfold, so it is not offered as openable.
    return !n->more && container(n->value) && n->value.size() > 0;
}

void JSONTreeModel::setOpen(const QModelIndex& index, bool open)
{
    if (!index.isValid())
        return;
    Node* n = nodeOf(index);
    if (n->more || open == n->open)
        return;
    if (open) {
        // An empty container is let through: it becomes open with no lines, and members that a
        // later update brings appear at once.
        if (!container(n->value))
            return;
        populate(n);
    } else {
        close(n);
    }
    Q_EMIT openChanged(indexOf(n), open);
}

JSONTreeModel::LineKind JSONTreeModel::kind(const QModelIndex& index) const
{
    const Node* n = nodeOf(index);
    return n->more ? LineKind::more : kindOf(n->value);
}

QString JSONTreeModel::lineLabel(const QModelIndex& index) const
{
    return nodeOf(index)->label;
}

JSONValue JSONTreeModel::lineValue(const QModelIndex& index) const
{
    return nodeOf(index)->value;
}

qsizetype JSONTreeModel::hiddenCount(const QModelIndex& index) const
{
    return nodeOf(index)->hidden;
}

qsizetype JSONTreeModel::lineCount() const
{
    return lines_;
}

JSONTreeModel::LineKind JSONTreeModel::kindOf(const JSONValue& value)
{
    switch (value.type()) {
    case JSONValue::Type::Bool:
        return LineKind::boolean;
    case JSONValue::Type::Number:
        return LineKind::number;
    case JSONValue::Type::String:
        return LineKind::string;
    case JSONValue::Type::Array:
        return LineKind::array;
    case JSONValue::Type::Object:
        return LineKind::object;
    case JSONValue::Type::Null:
        break;
    }
    return LineKind::null;
}

QString JSONTreeModel::fullText(const JSONValue& value)
{
    if (value.isString())
        return value.toString();
    if (!container(value))
        return value.preview();
    JSONWriteOptions o;
    o.pretty = true;
    o.escapeSlash = true;
    const JSONWriteResult r = value.write(o);
    // If the value cannot be written as valid UTF-8, the short preview stands in for the full
    // text.
    if (!r.ok || !r.validUtf8)
        return value.preview();
    return QString::fromUtf8(r.bytes);
}

QString JSONTreeModel::valueText(const JSONValue& value)
{
    if (!value.isString())
        return value.preview();
    bool cut = false;
    const QString shown = textPrefix(value.stringView(), valueTextLines, valueTextLimit, &cut);
    // A cut string ends in an ellipsis in place of the closing quote, so a shortened text cannot
    // be mistaken for a complete one.
    return u'"' + shown + (cut ? u'\u2026' : u'"');
}

QModelIndex JSONTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const Node* p = nodeOf(parent);
    if (row >= qsizetype(p->children.size()))
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex JSONTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    // The root's parent is the hidden top node, which indexOf turns into the invalid index.
    return indexOf(nodeOf(child)->parent);
}

int JSONTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int JSONTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool JSONTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    if (parent.column() != 0)
        return false;
    const Node* n = nodeOf(parent);
    // A closed container has no child nodes yet, so the row count alone would say it has none;
    // canOpen lets a view offer to expand it.
    return !n->children.empty() || canOpen(parent);
}

QVariant JSONTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* n = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        if (n->more)
            return QStringLiteral("\u2026 %1").arg(n->hidden);
        // Cached because views ask for this role on repaint; the full text below is built anew on
        // each request.
        if (!n->text)
            n->text = valueText(n->value);
        return *n->text;
    case LabelRole:
        return n->label;
    case KindRole:
        return int(n->more ? LineKind::more : kindOf(n->value));
    case FullTextRole:
        return n->more ? QString() : fullText(n->value);
    case OpenRole:
        return n->open;
    case DepthRole:
        return n->depth;
    default:
        return {};
    }
}

Qt::ItemFlags JSONTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Node* n = nodeOf(index);
    // The closing line can't be selected, as it stands for no single value.
    if (n->more)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // An empty container does not get this flag, since a later value may give it members.
    if (!container(n->value))
        f |= Qt::ItemNeverHasChildren;
    return f;
}

} // namespace mirelto
