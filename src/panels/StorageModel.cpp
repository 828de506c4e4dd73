/*
 * Fills a two-column table with the keys and values of one storage of the focused app, and keeps
 * the selection and draft of the editor. Focus changes and the store's reports both end in reload,
 * which rebuilds the names, the current storage and the rows and then has filter choose the
 * visible ones. Rows keep only the key and lower-cased search texts; the value itself is looked up
 * in the store through items whenever it is needed. Saving, adding and removing hand a request to
 * the store and leave the rows alone until the next report.
 */
#include "panels/StorageModel.h"

#include "localisation/L10n.h"
#include "panels/FocusWatch.h"
#include "ui/PanelClipboard.h"
#include "store/AppStore.h"
#include "ui/Pretty.h"

#include <algorithm>

namespace mirelto {

StorageModel::StorageModel(AppStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store), focus_(new FocusWatch(store, this))
{
    connect(&store_, &AppStore::storagesChanged, this, [this](const QUuid& device) {
        if (focus_->id() == device)
            reload();
    });
    connect(focus_, &FocusWatch::idChanged, this, &StorageModel::reload);
    reload();
}

// The result points into the store's own map, so use it at once and don't keep it across a store
// change. Null means no focused app, no storages for it, or no current storage.
const std::map<QString, QString>* StorageModel::items() const
{
    if (!current_ || !focus_->id())
        return nullptr;
    const auto device = store_.storages().find(*focus_->id());
    if (device == store_.storages().end())
        return nullptr;
    const auto storage = device->second.find(*current_);
    return storage == device->second.end() ? nullptr : &storage->second;
}

void StorageModel::reload()
{
    QStringList names;
    if (focus_->id()) {
        if (auto it = store_.storages().find(*focus_->id()); it != store_.storages().end()) {
            for (const auto& [name, keys] : it->second)
                names.append(name);
        }
    }
    // The map iterates in QString order, which compares UTF-16 units, so its order can't stand in
    // for keyLess: U+1F600 starts with 0xD83D and would come before U+FF21, though its code point
    // is higher.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return JSONObject::keyLess(a, b); });
    names_ = names;
    current_ = std::nullopt;
    // storageName_ stays set while its storage is absent, so the picked storage is shown again
    // once the app reports it.
    if (storageName_ && names_.contains(*storageName_))
        current_ = storageName_;
    else if (!names_.isEmpty())
        current_ = names_.front();

    all_.clear();
    if (const auto* map = items()) {
        all_.reserve(map->size());
        for (const auto& [key, value] : *map)
            all_.push_back({key, key.toLower(), value.toLower()});
        std::sort(all_.begin(), all_.end(), [](const Row& a, const Row& b) { return JSONObject::keyLess(a.key, b.key); });
    }
    // shown_ holds indexes into all_, so it must be rebuilt whenever all_ is.
    filter();
    // A draft the user has not touched follows what the app now reports, so
    // a later Save never writes an older value back.
    if (selection_ && !edited_) {
        // If the selected key is gone, the draft keeps its last text.
        if (const QString* stored = value(*selection_))
            setDraft(Pretty::json(*stored), false);
    }
    Q_EMIT storagesChanged();
}

void StorageModel::filter()
{
    beginResetModel();
    shown_.clear();
    const QString lowered = query_.toLower();
    for (int i = 0; i < int(all_.size()); ++i) {
        const Row& r = all_[size_t(i)];
        if (lowered.isEmpty() || r.lowerKey.contains(lowered) || r.lowerValue.contains(lowered))
            shown_.push_back(i);
    }
    endResetModel();
}

void StorageModel::pick(const QString& name)
{
    storageName_ = name;
    reload();
    // Runs after reload, which may just have loaded the same key's value from the new storage into
    // the draft. With nothing selected it does nothing, so a draft for a new key survives the
    // switch.
    select(std::nullopt);
}

void StorageModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    filter();
}

int StorageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int StorageModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QString StorageModel::keyAt(int row) const
{
    return all_[size_t(shown_[size_t(row)])].key;
}

std::optional<int> StorageModel::rowOfKey(const QString& key) const
{
    // Binary search works because filter adds indexes in ascending order and all_ is sorted by
    // keyLess. A key hidden by the filter gives no row.
    const auto it = std::lower_bound(shown_.begin(), shown_.end(), key,
                                     [this](int i, const QString& k) { return JSONObject::keyLess(all_[size_t(i)].key, k); });
    if (it == shown_.end() || all_[size_t(*it)].key != key)
        return std::nullopt;
    return int(it - shown_.begin());
}

const QString* StorageModel::value(const QString& key) const
{
    const auto* map = items();
    if (!map)
        return nullptr;
    const auto it = map->find(key);
    return it == map->end() ? nullptr : &it->second;
}

QVariant StorageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // keyAt returns by value; the reference keeps that string alive for the view taken below.
    const QString& key = keyAt(index.row());
    if (role == KeyRole)
        return key;
    if (role != Qt::DisplayRole)
        return {};
    // One line of the text: a cell never lays out a megabyte.
    QStringView text = key;
    const QString* stored = index.column() == 1 ? value(key) : nullptr;
    if (index.column() == 1)
        text = stored ? QStringView(*stored) : QStringView();
    qsizetype end = text.indexOf(u'\n');
    if (end < 0)
        end = text.size();
    // "ab\ncd" gives "ab…", a single line of 600 units gives 512 and the ellipsis, and one of
    // exactly 512 is shown whole.
    const bool cut = end < text.size() || end > cellChars;
    QString line = text.left(std::min(end, cellChars)).toString();
    return cut ? line + u'…' : line;
}

QVariant StorageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? L10n::tr("Key", "Ключ") : L10n::tr("Value", "Значение");
}

void StorageModel::select(const std::optional<QString>& key)
{
    // Selecting the same key again must not reload, or it would discard what the user typed.
    const bool moved = key != selection_;
    selection_ = key;
    if (moved) {
        loadDraft();
        Q_EMIT selectionChanged();
    }
}

bool StorageModel::editsSelection() const
{
    return selection_ && value(*selection_);
}

void StorageModel::loadDraft()
{
    const QString* stored = selection_ ? value(*selection_) : nullptr;
    setDraft(stored ? Pretty::json(*stored) : QString(), false);
}

void StorageModel::setDraft(const QString& text, bool edited)
{
    // Set before the early return, so the flag changes even when the text does not.
    edited_ = edited;
    if (text == draft_)
        return;
    draft_ = text;
    Q_EMIT draftChanged();
}

void StorageModel::editDraft(const QString& text)
{
    // Text equal to the draft, such as a field echoing setDraft, does not count as typing.
    if (text != draft_)
        setDraft(text, true);
}

void StorageModel::save()
{
    if (!current_ || !selection_)
        return;
    const QString* stored = value(*selection_);
    store_.setStorage(*current_, *selection_, !edited_ && stored ? *stored : draft_);
}

void StorageModel::copy() const
{
    PanelClipboard::copy(draft_);
}

void StorageModel::remove()
{
    if (!current_ || !selection_)
        return;
    store_.removeStorage(*current_, *selection_);
    select(std::nullopt);
}

bool StorageModel::addReplaces() const
{
    return value(newKey_) != nullptr;
}

void StorageModel::add()
{
    // The new-key form shares draft_ with the key editor, so both the key and the draft are
    // emptied after sending.
    if (!current_ || newKey_.isEmpty())
        return;
    store_.setStorage(*current_, newKey_, draft_);
    newKey_.clear();
    setDraft(QString(), false);
}

void StorageModel::refresh()
{
    store_.send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("storage.refresh")}}));
}

} // namespace mirelto
