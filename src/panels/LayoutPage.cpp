/*
 * Keeps a copy of the focused device's layout snapshot and turns it, with the search text, the
 * hosts-only switch and the opened ids, into the flat row list of the tree. Store and focus
 * signals go through reload, which replaces the copy; changes of search, filter or expansion go
 * straight to rebuildRows. The rows hold pointers into the copy, so replacing it must be followed
 * by a rebuild. Hover and selection also take a second path, through the coalescer to
 * sendHighlight, which tells the store what to mark.
 */
#include "panels/LayoutPage.h"

#include "localisation/L10n.h"
#include "panels/FocusWatch.h"
#include "panels/TurnCoalescer.h"
#include "store/AppStore.h"

namespace mirelto {

namespace {

JSONValue refreshMessage()
{
    return JSONValue::object({{QStringLiteral("t"), QStringLiteral("layout.refresh")}});
}

JSONValue highlightMessage(const std::optional<QString>& id)
{
    return JSONValue::object({{QStringLiteral("t"), QStringLiteral("layout.highlight")},
                              {QStringLiteral("id"), id ? JSONValue(*id) : JSONValue()}});
}

} // namespace

LayoutTreeModel::LayoutTreeModel(QObject* parent) : QAbstractListModel(parent) { }

void LayoutTreeModel::setRows(std::vector<LayoutRow> rows)
{
    // A reset invalidates every index a view holds, so the page remembers selection and expansions
    // by node id, and rowOfId gives the current row for an id.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

std::optional<int> LayoutTreeModel::rowOfId(const QString& id) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].node->id == id)
            return int(i);
    return std::nullopt;
}

int LayoutTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant LayoutTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const LayoutRow& r = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return r.node->name;
    case IdRole:
        return r.node->id;
    case DepthRole:
        return r.depth;
    case LeafRole:
        return r.leaf;
    default:
        return {};
    }
}

QString LayoutPage::countText(qint64 nodes, const QString& lang)
{
    return L10n::tr(lang, L10nText::of("{1} views", nodes), L10nText::of("{1} view", nodes));
}

LayoutPage::LayoutPage(AppStore& store, QObject* parent)
    : QObject(parent), store_(store), focus_(new FocusWatch(store, this)),
      highlighter_(new TurnCoalescer([this] { sendHighlight(); }, this)), tree_(new LayoutTreeModel(this))
{
    device_ = focus_->id();
    connect(&store_, &AppStore::layoutsChanged, this, [this](const QUuid& device) {
        if (device_ && device == *device_)
            reload();
    });
    connect(focus_, &FocusWatch::idChanged, this, [this] {
        // device_ still holds the old id here, because outside the constructor only this handler
        // writes it.
        const std::optional<QUuid> before = device_;
        device_ = focus_->id();
        // The device that lost the focus keeps no overlay of ours.
        if (before && *before != device_)
            store_.send(highlightMessage(std::nullopt), *before);
        reload();
        refresh();
    });
    connect(focus_, &FocusWatch::changed, this, &LayoutPage::changed);
    reload();
}

LayoutPage::~LayoutPage()
{
    if (!gone_)
        store_.highlight(std::nullopt);
}

void LayoutPage::reload()
{
    snapshot_.reset();
    if (device_) {
        const auto& layouts = store_.layouts();
        if (const auto it = layouts.find(*device_); it != layouts.end())
            snapshot_ = it->second;
    }
    rebuildRows();
}

void LayoutPage::rebuildRows()
{
    tree_->setRows(snapshot_ ? LayoutTree::rows(*snapshot_, hostsOnly_, open_, query_) : std::vector<LayoutRow>());
    Q_EMIT changed();
}

LayoutPage::Content LayoutPage::content() const
{
    // A snapshot outranks the connection state: a disconnected device whose layout is still held
    // keeps its panes.
    if (!snapshot_)
        return focus_->connected() ? Content::reading : Content::noApp;
    // The root itself never gets a row, so a root without children would show an empty tree.
    if (!snapshot_->root || snapshot_->root->children.empty())
        return Content::noTree;
    return Content::panes;
}

const LayoutNode* LayoutPage::selectedNode() const
{
    if (!selected_ || !snapshot_ || !snapshot_->root)
        return nullptr;
    return snapshot_->root->find(*selected_);
}

void LayoutPage::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    rebuildRows();
}

void LayoutPage::setHostsOnly(bool on)
{
    if (on == hostsOnly_)
        return;
    hostsOnly_ = on;
    rebuildRows();
}

void LayoutPage::toggle(const QString& id)
{
    if (!open_.remove(id))
        open_.insert(id);
    rebuildRows();
}

void LayoutPage::select(const QString& id)
{
    // There is no early return for the same id: its ancestors may have been closed since, and
    // selecting it again opens them.
    selected_ = id;
    if (device_) {
        const auto& layouts = store_.layouts();
        if (const auto it = layouts.find(*device_); it != layouts.end() && it->second.root)
            if (const auto path = it->second.root->path(id))
                for (const QString& ancestor : *path)
                    open_.insert(ancestor);
    }
    rebuildRows();
    queueHighlight();
}

void LayoutPage::setHover(const std::optional<QString>& id)
{
    if (id == hover_)
        return;
    hover_ = id;
    Q_EMIT changed();
    queueHighlight();
}

void LayoutPage::appeared()
{
    gone_ = false;
    if (!snapshot_)
        refresh();
}

void LayoutPage::disappeared()
{
    if (gone_)
        return;
    gone_ = true;
    // Cancelled before the highlight is cleared, so that a request still waiting cannot put it
    // back afterwards.
    highlighter_->cancel();
    store_.highlight(std::nullopt);
    // The outer optional is set and the inner one empty: the last thing told was "no highlight". A
    // later request with nothing selected is then skipped, while one with a node still selected is
    // sent again.
    sent_ = std::optional<QString>();
}

void LayoutPage::panesShown()
{
    if (openedOnce_ || !snapshot_)
        return;
    // Set only once a snapshot exists, so a call that comes too early does not use up the single
    // initial expansion.
    openedOnce_ = true;
    openedFor_ = snapshot_->date;
    open_ = LayoutTree::initialOpen(*snapshot_, initialDepth);
    rebuildRows();
}

void LayoutPage::refresh()
{
    store_.send(refreshMessage());
}

void LayoutPage::queueHighlight()
{
    // A fast pointer crosses many rows in one turn; the device hears the last.
    highlighter_->request();
}

void LayoutPage::sendHighlight()
{
    // Hover wins over selection. With "a" selected, hovering "b" sends "b" and leaving it sends
    // "a" again; hovering "a" itself sends nothing, as sent_ already holds it.
    const std::optional<QString> now = hover_ ? hover_ : selected_;
    if (sent_ && *sent_ == now)
        return;
    sent_ = now;
    store_.highlight(now);
}

} // namespace mirelto
