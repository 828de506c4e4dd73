/*
 * Shows one plugin's events from every device in view as a single table sorted by date. A store
 * signal leads to sync(), which compares a device's private copy with the store's list and returns
 * the rows that left and came. takeEvents() merges that difference into the sorted lists, while
 * regather() rebuilds them when the devices in view or the focus change. The copies in mirrors_
 * own the rows; gathered_ and shown_ hold bare pointers to them, both in the order of before(),
 * which the binary searches rely on. The columns follow from the declared record or from the
 * oldest gathered row.
 */
#include "panels/PluginModel.h"

#include "localisation/L10n.h"
#include "panels/JSONTreeModel.h"
#include "panels/TurnCoalescer.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"

#include <algorithm>

namespace mirelto {

namespace {

// The first line of a text, at most `chars` of it.
QString firstLine(QStringView text, qsizetype chars)
{
    qsizetype end = text.indexOf(u'\n');
    // Without a line break indexOf() gives -1, and the whole text counts as the first line.
    if (end < 0)
        end = text.size();
    return text.left(std::min(end, chars)).toString();
}

} // namespace

PluginModel::PluginModel(AppStore& store, const QString& pluginID, QObject* parent)
    : QAbstractTableModel(parent), store_(store), pluginID_(pluginID),
      regatherLater_(new TurnCoalescer([this] { regather(); }, this))
{
    connect(&store_, &AppStore::pluginEventsChanged, this, &PluginModel::takeEvents);
    connect(&store_, &AppStore::pluginsChanged, this, &PluginModel::refreshRecord);
    connect(&store_, &AppStore::pluginDataChanged, this, &PluginModel::refreshSnapshot);
    // The devices in view and the focus: looked at once per turn.
    for (auto signal : {&AppStore::devicesChanged, &AppStore::selectedDeviceChanged, &AppStore::scopeChanged})
        connect(&store_, signal, regatherLater_, &TurnCoalescer::request);
    // The record is read first so that the first regather() already finds the declared columns.
    refreshRecord();
    refreshSnapshot();
    regather();
}

PluginModel::~PluginModel() = default;

QString PluginModel::title() const
{
    return record_ ? record_->title : pluginID_;
}

QString PluginModel::text(const JSONValue& row, const QString& column)
{
    if (column == u"value")
        return JSONTreeModel::fullText(row);
    const JSONValue* member = row.find(column);
    if (!member)
        return {};
    return member->isString() ? member->toString() : member->preview();
}

QString PluginModel::cellText(const JSONValue& row, const QString& column)
{
    if (column != u"value")
        return firstLine(text(row, column), cellChars);
    // The first line of the full text, without writing the rest.
    if (row.isArray())
        return row.size() ? QStringLiteral("[") : QStringLiteral("[]");
    // As with arrays, members would go on further lines: {"a":1} shows as "{" and an empty object
    // as "{}".
    if (row.isObject())
        return row.size() ? QStringLiteral("{") : QStringLiteral("{}");
    if (row.isString())
        return firstLine(row.stringView(), cellChars);
    return row.preview();
}

// A string is searched by its own characters without quotes, a number or other scalar by its
// preview, and an array or object by its JSON. All are lower-cased to match lowered_.
QString PluginModel::searchText(const JSONValue& row)
{
    if (row.isString())
        return row.toString().toLower();
    if (!row.isArray() && !row.isObject())
        return row.preview().toLower();
    JSONWriteOptions o;
    o.pretty = true;
    const JSONWriteResult r = row.write(o);
    // If the writer fails or its bytes are not valid UTF-8, the preview stands in, so the row can
    // still be found by part of its content.
    if (!r.ok || !r.validUtf8)
        return row.preview().toLower();
    return QString::fromUtf8(r.bytes).toLower();
}

QStringList PluginModel::columnsFor(const std::optional<PluginInfo>& record, const JSONValue* oldest)
{
    if (record && !record->columns.isEmpty())
        return record->columns;
    if (!oldest)
        return {};
    // An empty object ends here with no columns; it does not fall through to "value".
    if (oldest->isObject()) {
        QStringList keys;
        for (const auto& [key, value] : oldest->toObject()) {
            if (keys.size() == 4)
                break;
            keys.append(key);
        }
        return keys;
    }
    return {QStringLiteral("value")};
}

void PluginModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    // Lowered once here, because passes() needs it for each row now and for rows that arrive
    // later.
    lowered_ = query.toLower();
    beginResetModel();
    shown_.clear();
    // Filtering gathered_ from front to back keeps its order, so shown_ stays sorted without
    // another sort.
    for (Row* r : gathered_) {
        if (passes(*r))
            shown_.push_back(r);
    }
    endResetModel();
}

const PluginEvent& PluginModel::event(int row) const
{
    return shown_[size_t(row)]->event;
}

std::optional<int> PluginModel::rowOfId(const QUuid& id) const
{
    for (int row = 0; row < int(shown_.size()); ++row) {
        if (shown_[size_t(row)]->event.id == id)
            return row;
    }
    return std::nullopt;
}

std::optional<int> PluginModel::rowOfId(const QUuid& id, int near) const
{
    const int count = int(shown_.size());
    // The inner max() keeps the upper bound at 0 for an empty table, since std::clamp needs its
    // low bound not above its high one. The loop then does not run and nothing is found.
    near = std::clamp(near, 0, std::max(count - 1, 0));
    for (int step = 0; step < count; ++step) {
        // With near at 5 this looks at rows 5 and 6, then 4 and 7, then 3 and 8. Rows past either
        // end are skipped, and count steps are enough to reach both ends from any start.
        for (const int row : {near - step, near + step + 1}) {
            if (row >= 0 && row < count && shown_[size_t(row)]->event.id == id)
                return row;
        }
    }
    return std::nullopt;
}

// Orders by date, then device, then arrival. The device comes before seq because each copy numbers
// its own rows, so seq says nothing across devices. Two events of one device with the same date
// and seq 3 and 4 stay in that order.
bool PluginModel::before(const Row* a, const Row* b)
{
    if (a->event.date != b->event.date)
        return a->event.date < b->event.date;
    if (a->event.device != b->event.device)
        return a->event.device < b->event.device;
    return a->seq < b->seq;
}

PluginModel::RowPtr PluginModel::makeRow(const PluginEvent& event, Mirror& mirror) const
{
    auto row = std::make_shared<Row>();
    row->event = event;
    // The number goes on counting when old rows are dropped, so a later row of the same copy gets
    // a higher one.
    row->seq = mirror.nextSeq++;
    QString search = searchText(event.row);
    // The size is counted in UTF-16 units: a text of 65536 units is kept, one of 65537 is not.
    // Without a kept text, passes() builds it again for each test.
    if (search.size() <= keptSearchBytes)
        row->search = std::move(search);
    return row;
}

bool PluginModel::passes(const Row& row) const
{
    if (lowered_.isEmpty())
        return true;
    if (row.search)
        return row.search->contains(lowered_);
    return searchText(row.event.row).contains(lowered_);
}

PluginModel::Change PluginModel::sync(const QUuid& device)
{
    Change change;
    const std::vector<PluginEvent>* events = nullptr;
    const auto& all = store_.pluginEvents();
    if (auto d = all.find(device); d != all.end()) {
        if (auto p = d->second.find(pluginID_); p != d->second.end())
            events = &p->second;
    }
    auto found = mirrors_.find(device);
    // A missing or emptied list hands over all the rows held and removes the copy, so numbering
    // starts again at 0 if the device gets events later.
    if (!events || events->empty()) {
        if (found != mirrors_.end()) {
            change.removed = std::move(found->second.rows);
            mirrors_.erase(found);
        }
        return change;
    }
    Mirror& m = mirrors_[device];
    const std::vector<PluginEvent>& s = *events;
    // Rows arrive at the end and leave from the front: find where this copy's
    // newest row stands in the store's list.
    qsizetype at = -1;
    if (!m.rows.empty()) {
        // The search runs from the end, where the newest held row stands when only a few have been
        // added since.
        for (qsizetype i = qsizetype(s.size()) - 1; i >= 0; --i) {
            if (s[size_t(i)].id == m.rows.back()->event.id) {
                at = i;
                break;
            }
        }
    }
    const qsizetype held = qsizetype(m.rows.size());
    // For held rows a, b, c, d and a store list c, d, e, the newest held row d is at 1, so dropped
    // is 4 - 2 = 2. Row 2 of the copy is c, the store's first, so the lists line up: a and b are
    // removed and e is added.
    const qsizetype dropped = held - (at + 1);
    // When at is found, dropped is at most held - 1, so the index is valid. A negative value means
    // the store has more rows before the match than the copy has, which also counts as out of
    // line.
    const bool inLine = m.rows.empty() || (at >= 0 && dropped >= 0 && m.rows[size_t(dropped)]->event.id == s.front().id);
    if (!inLine) {
        // Cleared and filled again, or more came than the list holds: start over.
        change.removed = std::move(m.rows);
        // A moved-from vector has no promised content, so it is emptied explicitly. nextSeq is
        // left alone: the rows read again get higher numbers than the removed ones, which
        // takeEvents() still has to find by order.
        m.rows.clear();
        at = -1;
    } else if (dropped > 0) {
        change.removed.assign(m.rows.begin(), m.rows.begin() + dropped);
        m.rows.erase(m.rows.begin(), m.rows.begin() + dropped);
    }
    // After a start over, or for a new copy, at is -1 and the whole list is read.
    for (qsizetype i = at + 1; i < qsizetype(s.size()); ++i) {
        RowPtr row = makeRow(s[size_t(i)], m);
        change.added.push_back(row);
        m.rows.push_back(std::move(row));
    }
    return change;
}

void PluginModel::takeEvents(const QUuid& device)
{
    Change change = sync(device);
    if (change.removed.empty() && change.added.empty())
        return;
    if (regatherLater_->pending() || !store_.matches(device)) {
        // Rows of devices out of view wait in their copy.
        return;
    }
    const int before = gatheredCount();
    // Removed and added rows count together: 64 are still announced one by one, 65 become a single
    // reset.
    const bool many = int(change.removed.size() + change.added.size()) > resetAbove;
    if (many)
        beginResetModel();
    // Removals go first, so the row numbers announced for insertions already count without them.
    for (const RowPtr& r : change.removed) {
        auto g = std::lower_bound(gathered_.begin(), gathered_.end(), r.get(), &PluginModel::before);
        if (g != gathered_.end() && *g == r.get())
            gathered_.erase(g);
        // A row hidden by the filter is in gathered_ only. The search then lands on another row or
        // the end, and the pointer comparison leaves shown_ alone.
        auto s = std::lower_bound(shown_.begin(), shown_.end(), r.get(), &PluginModel::before);
        if (s != shown_.end() && *s == r.get()) {
            const int row = int(s - shown_.begin());
            if (!many)
                beginRemoveRows({}, row, row);
            shown_.erase(s);
            if (!many)
                endRemoveRows();
        }
    }
    for (const RowPtr& r : change.added) {
        gathered_.insert(std::upper_bound(gathered_.begin(), gathered_.end(), r.get(), &PluginModel::before), r.get());
        if (!passes(*r))
            continue;
        // The position is worked out before inserting, because Qt must be told the row number
        // before the list changes and the insertion invalidates iterators.
        auto s = std::upper_bound(shown_.begin(), shown_.end(), r.get(), &PluginModel::before);
        const int row = int(s - shown_.begin());
        if (!many)
            beginInsertRows({}, row, row);
        shown_.insert(s, r.get());
        if (!many)
            endInsertRows();
    }
    // The oldest row decides the columns.
    if (!many && refreshColumns()) {
        beginResetModel();
        endResetModel();
    }
    if (many) {
        refreshColumns();
        endResetModel();
    }
    // When as many rows leave as come, the count is the same and no signal is sent.
    if (gatheredCount() != before)
        Q_EMIT gatheredChanged();
}

void PluginModel::regather()
{
    // This run covers what a waiting request would do, so that request is dropped.
    regatherLater_->cancel();
    const int before = gatheredCount();
    beginResetModel();
    for (const auto& [device, plugins] : store_.pluginEvents())
        (void)sync(device);
    for (auto it = mirrors_.begin(); it != mirrors_.end();) {
        // sync() erases the copy of a device the store no longer has. The key is copied and the
        // iterator moved on first, since both would go with the erased entry.
        const QUuid device = it->first;
        ++it;
        if (!store_.pluginEvents().count(device))
            (void)sync(device);
    }
    gathered_.clear();
    for (const auto& [device, mirror] : mirrors_) {
        // Devices out of view keep their copies, so they can return to the table without their
        // rows being made again.
        if (!store_.matches(device))
            continue;
        for (const RowPtr& r : mirror.rows)
            gathered_.push_back(r.get());
    }
    std::sort(gathered_.begin(), gathered_.end(), &PluginModel::before);
    shown_.clear();
    for (Row* r : gathered_) {
        if (passes(*r))
            shown_.push_back(r);
    }
    refreshColumns();
    endResetModel();
    // These come after endResetModel() because refreshRecord() may open a reset of its own.
    refreshRecord();
    refreshSnapshot();
    if (gatheredCount() != before)
        Q_EMIT gatheredChanged();
}

void PluginModel::refreshRecord()
{
    std::optional<PluginInfo> found;
    if (const std::optional<Device> focus = store_.focusDevice()) {
        if (const PluginInfo* p = store_.plugin(focus->id, pluginID_))
            found = *p;
    }
    if (!found) {
        for (const PluginInfo& p : store_.visiblePlugins()) {
            if (p.id == pluginID_) {
                found = p;
                break;
            }
        }
    }
    // An equal record ends here, so recordChanged() goes out only for a real difference.
    if (found == record_)
        return;
    record_ = std::move(found);
    if (refreshColumns()) {
        beginResetModel();
        endResetModel();
    }
    Q_EMIT recordChanged();
}

void PluginModel::refreshSnapshot()
{
    // Stays empty without a focused device or without data for this plugin, which clears the
    // snapshot held before.
    std::optional<JSONValue> found;
    if (const std::optional<Device> focus = store_.focusDevice()) {
        if (auto d = store_.pluginData().find(focus->id); d != store_.pluginData().end()) {
            if (auto p = d->second.find(pluginID_); p != d->second.end())
                found = p->second;
        }
    }
    // A snapshot is replaced as a whole: a new one is a new value even when equal.
    snapshot_ = std::move(found);
    Q_EMIT snapshotChanged();
}

bool PluginModel::refreshColumns()
{
    // The first gathered row is used whether or not the filter shows it, so typing a query does
    // not change the columns.
    QStringList now = columnsFor(record_, gathered_.empty() ? nullptr : &gathered_.front()->event.row);
    if (now == columns_)
        return false;
    columns_ = std::move(now);
    return true;
}

int PluginModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int PluginModel::columnCount(const QModelIndex& parent) const
{
    // Column 0 is the time, so the plugin's columns start at 1.
    return parent.isValid() ? 0 : 1 + int(columns_.size());
}

QVariant PluginModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PluginEvent& e = event(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return Pretty::formatter(Theme::settings().showMs()).format(e.date);
        // With three plugin columns, column 3 reads columns_[2] and column 4 shows nothing.
        if (index.column() <= columns_.size())
            return cellText(e.row, columns_[index.column() - 1]);
        return {};
    // The id and the date belong to the whole row and are the same for each column.
    case IdRole:
        return e.id;
    case DateRole:
        return e.date;
    default:
        return {};
    }
}

QVariant PluginModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return L10n::tr("Time", "Время");
    if (section <= columns_.size())
        return columns_[section - 1];
    return {};
}

} // namespace mirelto
