/*
 * Turns the focused device's cache listing into a sortable table with summaries around it.
 * reload() copies that device's snapshot from the store, rebuilds the kind buckets and the owner
 * list, and ends in filter(), which fills shown_ with the positions of matching files in sort
 * order. Rows are then read through shown_ into the snapshot, so the files themselves are never
 * moved. A change of query, kind, owner or sort reruns filter() alone. The selection is an id, not
 * a row, and so outlives both steps. Reads, refreshes and deletions go out through the store,
 * whose signals lead back here.
 */
#include "panels/CacheModel.h"

#include "localisation/L10n.h"
#include "panels/FocusWatch.h"
#include "store/AppStore.h"
#include "ui/ByteSize.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace mirelto {

namespace CacheKind {

// The position in this list is also the slot of a kind in the sums of reload(), and it fixes the
// order of the buckets.
const QStringList& order()
{
    static const QStringList kinds{"image", "video", "audio", "data", "code",
                                   "database", "font", "archive", "document", "other"};
    return kinds;
}

QString title(const QString& kind)
{
    if (kind == u"image")
        return L10n::tr("Images", "Картинки");
    if (kind == u"video")
        return L10n::tr("Video", "Видео");
    if (kind == u"audio")
        return L10n::tr("Audio", "Аудио");
    if (kind == u"data")
        return L10n::tr("Data", "Данные");
    if (kind == u"code")
        return L10n::tr("Code", "Код");
    if (kind == u"database")
        return L10n::tr("Databases", "Базы");
    if (kind == u"font")
        return L10n::tr("Fonts", "Шрифты");
    if (kind == u"archive")
        return L10n::tr("Archives", "Архивы");
    if (kind == u"document")
        return L10n::tr("Documents", "Документы");
    return L10n::tr("Other", "Другое");
}

QColor color(const QString& kind)
{
    if (kind == u"image")
        return Theme::blue();
    if (kind == u"video")
        return Theme::purple();
    if (kind == u"audio")
        return Theme::rgb(0xEC4899);
    if (kind == u"data")
        return Theme::teal();
    if (kind == u"code")
        return Theme::orange();
    if (kind == u"database")
        return Theme::green();
    if (kind == u"font")
        return Theme::rgb(0xEAB308);
    if (kind == u"archive")
        return Theme::rgb(0x8B5CF6);
    if (kind == u"document")
        return Theme::red();
    return Theme::rgb(0x6B7280);
}

QString icon(const QString& kind)
{
    if (kind == u"image")
        return Symbols::name("photo");
    if (kind == u"video")
        return Symbols::name("film");
    if (kind == u"audio")
        return Symbols::name("waveform");
    if (kind == u"data")
        return Symbols::name("doc.text");
    if (kind == u"code")
        return Symbols::name("chevron.left.forwardslash.chevron.right");
    if (kind == u"database")
        return Symbols::name("cylinder");
    if (kind == u"font")
        return Symbols::name("textformat");
    if (kind == u"archive")
        return Symbols::name("archivebox");
    if (kind == u"document")
        return Symbols::name("doc.richtext");
    return Symbols::name("doc");
}

} // namespace CacheKind

namespace {

// "a/b/c.png" gives "c.png"; a path without a slash comes back whole.
QString lastComponent(const QString& path)
{
    return path.section(u'/', -1);
}

} // namespace

CacheModel::CacheModel(AppStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store), focus_(new FocusWatch(store, this))
{
    // The C locale's collation knows neither numbers nor case; names then
    // sort as in English.
    collator_ = QCollator(QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                             : QLocale());
    // Digits compare as numbers, so "img2" sorts before "img10".
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    // The signal names the device whose listing changed. Without a focused device the comparison
    // is false, so nothing is reloaded.
    connect(&store_, &AppStore::cachesChanged, this, [this](const QUuid& device) {
        if (focus_->id() == device)
            reload();
    });
    connect(&store_, &AppStore::cachePreviewsChanged, this, &CacheModel::previewsChanged);
    // Slots run in the order they were connected: the listing the store already holds is shown
    // first, then a new one is asked for.
    connect(focus_, &FocusWatch::idChanged, this, &CacheModel::reload);
    connect(focus_, &FocusWatch::idChanged, this, &CacheModel::refresh);
    // Takes up what the store already has; no request is sent at construction.
    reload();
}

QString CacheModel::modifiedText(const QDateTime& when, const QLocale& locale)
{
    // The pattern is kept for the last locale used, since data() needs it for each date cell and
    // building it takes several regular expressions.
    static QString name;
    static QString pattern;
    if (name != locale.name() || pattern.isEmpty()) {
        // The locale's long date without its weekday and year, with short
        // month names.
        QString date = locale.dateFormat(QLocale::LongFormat);
        // Removes the weekday at the start or the end with its separator: "dddd, MMMM d, yyyy"
        // becomes "MMMM d, yyyy", then "MMMM d" by the next step and "MMM d" by the last.
        date.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}")));
        // A quoted word after the year goes with it, or it would be left hanging: "d MMMM yyyy
        // 'г'." becomes "d MMMM".
        date.remove(QRegularExpression(QStringLiteral("\\s*[,.]?\\s*y+(\\s*'[^']*'\\.?)?")));
        date.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
        // Hour and minute: some locales' short time has seconds too.
        QString time = locale.timeFormat(QLocale::ShortFormat);
        // "HH:mm:ss" becomes "HH:mm".
        time.remove(QRegularExpression(QStringLiteral("[:.]ss?")));
        pattern = date.trimmed() + QStringLiteral(", ") + time;
        name = locale.name();
    }
    return locale.toString(when.toLocalTime(), pattern);
}

qint64 CacheModel::bytes(double size)
{
    // Converting a double outside the range is undefined behaviour.
    if (std::isnan(size))
        return 0;
    // The literal rounds to 2^63 - 1024, the largest double below 2^63. The maximum of qint64 has
    // no exact double, so the test is made against this neighbour, and a value that passes both
    // tests fits the cast.
    if (size >= 9.2233720368547748e18)
        return std::numeric_limits<qint64>::max();
    if (size <= -9.2233720368547748e18)
        return std::numeric_limits<qint64>::min();
    // The cast drops the fraction: 1536.9 gives 1536.
    return qint64(size);
}

bool CacheModel::safePath(const QString& path)
{
    return CacheFile::pathStaysInside(path);
}

std::optional<QUuid> CacheModel::device() const
{
    return focus_->id();
}

// Runs at construction, on a change of focus and when the focused device's listing changes. Query,
// kind, owner, sorting and selection are left as they are.
void CacheModel::reload()
{
    // Pointers and references from snapshot(), find(), folder() and file() lead into this object
    // and end here. The ranks must go too: they are indexed by file position, and filter() would
    // apply the old ones to the new files.
    snapshot_.reset();
    for (auto& r : ranks_)
        r.clear();
    buckets_.clear();
    owners_.clear();
    if (focus_->id()) {
        if (auto it = store_.caches().find(*focus_->id()); it != store_.caches().end())
            snapshot_ = it->second;
    }
    if (snapshot_) {
        // Summed as doubles and clamped once at the end, because adding up clamped 64-bit sizes
        // could overflow.
        std::vector<double> sums(size_t(CacheKind::order().size()), 0);
        std::vector<qint64> counts(sums.size(), 0);
        QStringList owners;
        for (const CacheFile& f : snapshot_->files) {
            const qsizetype k = CacheKind::order().indexOf(f.kind);
            // indexOf() gives -1 for a kind that order() lacks, which must not become an index.
            if (k >= 0) {
                sums[size_t(k)] += f.size;
                ++counts[size_t(k)];
            }
            owners.append(f.owner);
        }
        for (size_t k = 0; k < sums.size(); ++k) {
            // Tests the count and not the size, so a kind whose files are all empty still gets a
            // bucket.
            if (counts[k] > 0)
                buckets_.push_back({CacheKind::order()[qsizetype(k)], bytes(sums[k]), counts[k]});
        }
        // unique() drops only neighbours that are equal, so the sort has to come first: b, a, b
        // becomes a, b, b and then a, b.
        std::sort(owners.begin(), owners.end(), [](const QString& a, const QString& b) { return JSONObject::keyLess(a, b); });
        owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
        owners_ = owners;
    }
    // Also needed without a snapshot, to empty the rows. The signal follows it, so listeners find
    // rows that match the new buckets.
    filter();
    Q_EMIT snapshotChanged();
}

// Never below 1, so it can serve as a divisor: with no buckets the sum is 0 and the result 1.
qint64 CacheModel::barTotal() const
{
    double sum = 0;
    for (const Bucket& b : buckets_)
        sum += double(b.size);
    return std::max<qint64>(1, bytes(sum));
}

// Adds the sizes reported for the roots, not those of the listed files, so it can differ from the
// sum of the buckets. Without a snapshot it is 0.
qint64 CacheModel::folderTotal() const
{
    double sum = 0;
    if (snapshot_) {
        for (const CacheRoot& r : snapshot_->roots)
            sum += r.size;
    }
    return bytes(sum);
}

QString CacheModel::caption() const
{
    // With 500 files listed and a total of 1200 the caption reads "Showing the 500 largest of 1200
    // files"; with 500 of 500 it is empty.
    if (!snapshot_ || qint64(snapshot_->files.size()) >= snapshot_->total)
        return {};
    return L10n::tr("Showing the {1} largest of {2} files", "Показаны {1} самых больших из {2} файлов")
        .replace(QStringLiteral("{1}"), QString::number(snapshot_->files.size()))
        .replace(QStringLiteral("{2}"), QString::number(snapshot_->total));
}

// Rebuilds shown_ inside a model reset, so row numbers and indexes held from before no longer
// apply. A file must pass all three filters, and an empty filter lets everything through.
void CacheModel::filter()
{
    beginResetModel();
    shown_.clear();
    if (snapshot_) {
        const QString lowered = query_.toLower();
        const auto& files = snapshot_->files;
        for (int i = 0; i < int(files.size()); ++i) {
            const CacheFile& f = files[size_t(i)];
            if (!kind_.isEmpty() && f.kind != kind_)
                continue;
            if (!owner_.isEmpty() && f.owner != owner_)
                continue;
            // The query may match anywhere in the path or the owner, whatever its case; spaces in
            // it count as typed.
            if (!lowered.isEmpty() && !f.path.toLower().contains(lowered) && !f.owner.toLower().contains(lowered))
                continue;
            shown_.push_back(i);
        }
        const bool text = sortColumn_ == fileColumn || sortColumn_ == sourceColumn || sortColumn_ == typeColumn;
        // Fetched once before sorting. The pointer holds because ranks_ is a fixed array and
        // nothing clears it until the next reload().
        const std::vector<int>* rank = text ? &ranks(sortColumn_) : nullptr;
        // Both arguments are positions in the snapshot's files, not rows.
        const auto less = [&](int a, int b) {
            if (rank)
                return (*rank)[size_t(a)] < (*rank)[size_t(b)];
            const CacheFile& x = files[size_t(a)];
            const CacheFile& y = files[size_t(b)];
            switch (sortColumn_) {
            case modifiedColumn:
                return x.modified < y.modified;
            default:
                // NaN sizes sort as 0, so the order stays strict and weak.
                return bytes(x.size) < bytes(y.size);
            }
        };
        // Descending order swaps the arguments instead of negating the result, which would call
        // equal files less than each other and break the sort. Ties thus keep listing order both
        // ways: sizes 5, 5, 9 give positions 0, 1, 2 ascending and 2, 0, 1 descending.
        if (sortOrder_ == Qt::AscendingOrder)
            std::stable_sort(shown_.begin(), shown_.end(), less);
        else
            std::stable_sort(shown_.begin(), shown_.end(), [&](int a, int b) { return less(b, a); });
    }
    endResetModel();
}

// Needs a snapshot and one of the three text columns; filter() checks both before calling.
const std::vector<int>& CacheModel::ranks(int column)
{
    std::vector<int>& rank = ranks_[column];
    const auto& files = snapshot_->files;
    // A filled table means the work is already done for this snapshot; reload() empties it. With
    // no files there is nothing to rank.
    if (!rank.empty() || files.empty())
        return rank;
    const auto text = [&](const CacheFile& f) -> const QString& {
        return column == fileColumn ? f.path : column == sourceColumn ? f.owner : f.kind;
    };
    // One collation key per file is made up front, so the sort compares ready keys instead of
    // collating the texts anew each time.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(files.size());
    for (const CacheFile& f : files)
        keys.push_back(collator_.sortKey(text(f)));
    std::vector<int> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    rank.resize(files.size());
    int next = 0;
    // The rank grows only where the key differs from the one before: "b", "a", "b" get ranks 1, 0,
    // 1. Files with equal texts therefore tie in filter(), and its stable sort keeps their listing
    // order.
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[size_t(order[i - 1])].compare(keys[size_t(order[i])]) != 0)
            ++next;
        rank[size_t(order[i])] = next;
    }
    return rank;
}

void CacheModel::setQuery(const QString& query)
{
    // Unchanged text must not cause a model reset.
    if (query == query_)
        return;
    query_ = query;
    filter();
}

void CacheModel::setKind(const QString& kind)
{
    if (kind == kind_)
        return;
    kind_ = kind;
    filter();
    // The kind filter is announced this way although the snapshot, its buckets and its totals are
    // the same; changes of query and owner send only the model reset.
    Q_EMIT snapshotChanged();
}

// Choosing the active kind again lifts the filter: with "image" set, toggling "image" sets the
// empty kind.
void CacheModel::toggleKind(const QString& kind)
{
    setKind(kind_ == kind ? QString() : kind);
}

void CacheModel::setOwner(const QString& owner)
{
    if (owner == owner_)
        return;
    owner_ = owner;
    filter();
}

// A column that is neither text nor the date, -1 included, sorts by size through the default case
// in filter().
void CacheModel::sort(int column, Qt::SortOrder order)
{
    sortColumn_ = column;
    sortOrder_ = order;
    filter();
}

int CacheModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(shown_.size());
}

int CacheModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant CacheModel::data(const QModelIndex& index, int role) const
{
    // file() does not check its row, so the bound is kept here.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CacheFile& f = file(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case fileColumn:
            // Names are cut to 1024 characters, which bounds the text a view has to lay out.
            return lastComponent(f.path).left(1024);
        case sourceColumn:
            return f.owner.left(1024);
        case typeColumn:
            return CacheKind::title(f.kind);
        case sizeColumn:
            return ByteSize::format(bytes(f.size));
        case modifiedColumn:
            return modifiedText(f.modified);
        default:
            return {};
        }
    // This role and the id and kind roles ignore the column, so any cell of a row can answer them.
    case FolderRole: {
        const qsizetype slash = f.path.lastIndexOf(u'/');
        // "a/b/c.png" has its last slash at 3 and gives "a/b"; a file directly in its root gives
        // an empty string.
        return slash < 0 ? QString() : f.path.left(std::min<qsizetype>(slash, 1024));
    }
    case IdRole:
        return f.id();
    case KindRole:
        return f.kind;
    case Qt::TextAlignmentRole:
        return index.column() == sizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant CacheModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case fileColumn:
        return L10n::tr("File", "Файл");
    case sourceColumn:
        return L10n::tr("Source", "Источник");
    case typeColumn:
        return L10n::tr("Type", "Тип");
    case sizeColumn:
        return L10n::tr("Size", "Размер");
    case modifiedColumn:
        return L10n::tr("Modified", "Изменён");
    default:
        return {};
    }
}

// Searches the visible rows only: a file hidden by a filter has no row here, though find() still
// returns it.
std::optional<int> CacheModel::rowOfId(const QString& id) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (file(row).id() == id)
            return row;
    }
    return std::nullopt;
}

const CacheFile* CacheModel::find(const QString& id) const
{
    if (!snapshot_)
        return nullptr;
    for (const CacheFile& f : snapshot_->files) {
        if (f.id() == id)
            return &f;
    }
    return nullptr;
}

const CacheRoot* CacheModel::folder(const QString& id) const
{
    if (!snapshot_)
        return nullptr;
    for (const CacheRoot& r : snapshot_->roots) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

const CachePreview* CacheModel::preview(const QString& id) const
{
    return focus_->id() ? store_.cachePreview(*focus_->id(), id) : nullptr;
}

// The id is stored and announced even when no listed file has it; the preview request is a
// separate step after that.
void CacheModel::select(const std::optional<QString>& id)
{
    // Selecting the same id again sends no second request.
    if (id == selection_)
        return;
    selection_ = id;
    Q_EMIT selectionChanged();
    if (!id)
        return;
    const CacheFile* f = find(*id);
    // Nothing is requested for a file that is not listed, already has a preview, or has a path
    // leading outside its root.
    if (!f || preview(*id) || !safePath(f->path))
        return;
    // The limit is inclusive, and a NaN size fails the comparison, so it is not requested either.
    if (f->size <= previewLimit && (f->kind == u"image" || f->kind == u"data"))
        store_.send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("cache.read")},
                                       {QStringLiteral("root"), f->root},
                                       {QStringLiteral("path"), f->path}}));
}

void CacheModel::refresh()
{
    store_.send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("cache.refresh")}}));
}

void CacheModel::clear(const CacheRoot& root)
{
    // The root may lie in the snapshot, which a reload would replace, so it is not used after this
    // call.
    store_.clearCache(root);
    select(std::nullopt);
}

void CacheModel::deleteSelected()
{
    const CacheFile* f = selection_ ? find(*selection_) : nullptr;
    // With no selection, or a selected file that has left the listing, nothing is sent and the
    // selection stays.
    if (!f || !safePath(f->path))
        return;
    // Should the store signal a new listing during this call, reload() would replace the snapshot
    // f points into; f is not touched afterwards.
    store_.deleteCache(*f);
    select(std::nullopt);
}

} // namespace mirelto
