/*
 * Backs the navigation page with the focused device's route tree as flat rows, a history of
 * navigation events, and a form that sends navigation commands. A change of focus or of the
 * store's snapshot runs reload, which hands the snapshot to the routes model to copy. The
 * selection is kept as an id and looked up in the current rows on demand. Commands only go out
 * through the store; the rows change when a new snapshot comes back in.
 */
#include "panels/NavigationModel.h"

#include "panels/CommandsModel.h"
#include "localisation/L10n.h"
#include "panels/FocusWatch.h"
#include "store/AppStore.h"

namespace mirelto {

// ---- Route rows ------------------------------------------------------------

NavRoutesModel::NavRoutesModel(QObject* parent) : QAbstractListModel(parent) { }

// Rows point into the model's own copy, so they are dropped before the copy is replaced, and route
// pointers taken earlier become invalid. The argument must not point into that copy, which is
// destroyed before the new one is made.
void NavRoutesModel::setSnapshot(const NavSnapshot* snapshot)
{
    beginResetModel();
    rows_.clear();
    summaries_.clear();
    snapshot_.reset();
    if (snapshot) {
        snapshot_ = *snapshot;
        // Depth first with an explicit stack of (children, next index).
        struct Level {
            const std::vector<NavRoute>* routes;
            size_t next;
        };
        std::vector<Level> stack{{&snapshot_->routes, 0}};
        while (!stack.empty()) {
            Level& top = stack.back();
            if (top.next == top.routes->size()) {
                stack.pop_back();
                continue;
            }
            // The index moves on before the children are pushed, because that push can reallocate
            // the stack and leave top dangling. The route reference stays good, as it refers to
            // the snapshot and not to the stack.
            const NavRoute& r = (*top.routes)[top.next++];
            // The stack holds one level per generation, so its size gives the depth: 1 for
            // top-level routes makes depth 0, and their children get 1.
            rows_.push_back({&r, int(stack.size()) - 1});
            if (!r.children.empty())
                stack.push_back({&r.children, 0});
        }
        // One empty slot per row; an empty slot means the summary has not been written yet, which
        // differs from a summary that is an empty string.
        summaries_.resize(rows_.size());
    }
    endResetModel();
}

int NavRoutesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

std::optional<int> NavRoutesModel::rowOfId(const QString& id) const
{
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].route->id == id)
            return int(i);
    }
    return std::nullopt;
}

// Null params give an empty line, and params that cannot be written as valid UTF-8 fall back to
// their preview. A text cut at the byte limit ends in "…", so it is no longer parseable JSON.
QString NavRoutesModel::paramsLine(const JSONValue& params, qsizetype stopAfterBytes)
{
    if (params.isNull())
        return {};
    JSONWriteOptions options;
    options.stopAfterBytes = stopAfterBytes;
    const JSONWriteResult written = params.write(options);
    if (!written.ok || !written.validUtf8)
        return params.preview();
    QString line = QString::fromUtf8(written.bytes);
    return written.truncated ? line + u'…' : line;
}

QVariant NavRoutesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[size_t(index.row())];
    const NavRoute& r = *row.route;
    switch (role) {
    case Qt::DisplayRole:
        return r.name;
    case IdRole:
        return r.id;
    case DepthRole:
        return row.depth;
    case FocusedRole:
        return r.focused;
    case PillRole:
        // The label comes from the first child's navigator; a route without children has none.
        return r.children.empty() ? QString() : r.children.front().navigator;
    case SummaryRole: {
        // Written when a row is first shown, and only as far as a line shows.
        std::optional<QString>& summary = summaries_[size_t(index.row())];
        if (!summary)
            summary = paramsLine(r.params, summaryBytes);
        return *summary;
    }
    default:
        return {};
    }
}

// ---- History ---------------------------------------------------------------

NavHistoryModel::NavHistoryModel(AppStore& store, QObject* parent)
    : NavHistoryModel(store.navEvents(), inViewOf(store), parent)
{
    followScope(store);
}

NavHistoryModel::NavHistoryModel(const CappedList<NavEvent>& events, InView inView, QObject* parent)
    : CappedListFilter<NavEvent>(events, std::move(inView), parent)
{
    setNewestFirst(true);
    refilter();
}

bool NavHistoryModel::accepts(qsizetype row) const
{
    // The only test is the device, so every event of a device in view is listed.
    return inView(list_[row].device);
}

QVariant NavHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    return entry(index.row()).to;
}

// ---- The page --------------------------------------------------------------

NavigationModel::NavigationModel(AppStore& store, QObject* parent)
    : QObject(parent), store_(store), focus_(new FocusWatch(store, this)), routes_(new NavRoutesModel(this)),
      history_(new NavHistoryModel(store, this))
{
    connect(&store_, &AppStore::navsChanged, this, [this](const QUuid& device) {
        // With no focused device the id is empty and equals no device, so such updates are
        // ignored.
        if (focus_->id() == device)
            reload();
    });
    // Directly connected slots run in the order they were connected, so what the store already
    // holds is shown before a fresh snapshot is requested.
    connect(focus_, &FocusWatch::idChanged, this, &NavigationModel::reload);
    connect(focus_, &FocusWatch::idChanged, this, &NavigationModel::refresh);
    // canGo depends on the connection, so a change there has to reach the form as well.
    connect(focus_, &FocusWatch::changed, this, &NavigationModel::formChanged);
    reload();
}

void NavigationModel::reload()
{
    // Points into the store only for the length of this call, since the routes model makes its own
    // copy. It stays null without a focused device or a stored snapshot, which empties the rows.
    const NavSnapshot* snapshot = nullptr;
    if (focus_->id()) {
        if (auto it = store_.navs().find(*focus_->id()); it != store_.navs().end())
            snapshot = &it->second;
    }
    routes_->setSnapshot(snapshot);
    Q_EMIT snapshotChanged();
}

bool NavigationModel::connected() const
{
    return focus_->connected();
}

void NavigationModel::select(const QString& id)
{
    if (selected_ == id)
        return;
    selected_ = id;
    Q_EMIT selectionChanged();
}

const NavRoute* NavigationModel::detail() const
{
    // A selected id that the current snapshot lacks gives null but stays selected, so the detail
    // returns if a later snapshot has the route again.
    if (!selected_)
        return nullptr;
    const std::optional<int> row = routes_->rowOfId(*selected_);
    return row ? &routes_->route(*row) : nullptr;
}

bool NavigationModel::canGo() const
{
    return connected() && !CommandsModel::trimmed(target).isEmpty();
}

// Returns false, with error_ set and nothing sent, when the params do not parse. It does not
// consult canGo, so the connection and a blank target are for the caller to test first.
bool NavigationModel::go()
{
    const QString text = params.trimmed();
    // Stays empty for blank params, which keeps "no params" apart from a typed null, a JSON value
    // of its own.
    std::optional<JSONValue> value;
    if (!text.isEmpty()) {
        JSONParseOptions options;
        // Lets a bare value such as 42 or "abc" through, not only objects and arrays.
        options.allowScalars = true;
        JSONParseResult parsed = JSONValue::parseUtf8(text.toUtf8(), options);
        if (!parsed) {
            error_ = L10n::tr("Params are not valid JSON", "Параметры не JSON");
            Q_EMIT formChanged();
            return false;
        }
        value = std::move(parsed.value);
    }
    // Clears the message of an earlier failed attempt; the signal below makes the form drop it.
    error_.clear();
    store_.navigate(CommandsModel::trimmed(target), value);
    Q_EMIT formChanged();
    return true;
}

void NavigationModel::back()
{
    store_.send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("nav.back")}}));
}

void NavigationModel::refresh()
{
    store_.send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("nav.refresh")}}));
}

void NavigationModel::useInNavigate()
{
    const NavRoute* route = detail();
    if (!route)
        return;
    // Overwrites whatever was typed in both fields; a route with null params leaves the params
    // field empty.
    target = route->name;
    params = NavRoutesModel::paramsLine(route->params);
    Q_EMIT formChanged();
}

QString NavigationModel::pathText() const
{
    const NavSnapshot* s = snapshot();
    if (!s || s->path.isEmpty())
        return QStringLiteral("—");
    // A path of Home and Profile reads "Home › Profile".
    return s->path.join(QStringLiteral(" › "));
}

} // namespace mirelto
