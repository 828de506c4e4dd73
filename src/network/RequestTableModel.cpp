/*
 * Presents the captured requests as a filtered, sorted Qt list model. Rows are tracked by serial,
 * since positions shift when old requests drop out: keys_, texts_ and geo_ run in parallel from
 * serial cacheBase_, all_ holds the cached serials in ascending order of the sort column, and
 * order_ holds the visible ones as shown. Feed signals only note what changed; flush() later
 * brings the caches up to date with takeIn() and reports the difference to the view with
 * applyShown(). Filter and sort changes also take in what is waiting, then reset the model through
 * rebuildOrder().
 */
#include "network/RequestTableModel.h"

#include "store/AppStore.h"
#include "ui/LineText.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace mirelto {

namespace {

// Above this many separate places a turn's changes reach, the view is told
// once that the order changed instead of place by place.
constexpr size_t kMaxRuns = 16;

template <typename T>
int compareValues(const T& a, const T& b)
{
    // Built on `<` alone, so a NaN would count as equal to every number and break the sort;
    // makeKeys() replaces NaN for that reason.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Code units mapped so that comparing them as numbers orders texts by code
// point (see compareCodePoints).
inline quint64 orderedUnit(QStringView text, qsizetype at)
{
    // Past the end counts as 0, which puts a text before its own continuations. A real U+0000
    // looks the same, so equal packed values do not prove equal texts.
    if (at >= text.size())
        return 0;
    const char16_t c = text[at].unicode();
    if (c < 0xD800)
        return c;
    // The two upper ranges swap places: U+E000..U+FFFF moves down to 0xD800..0xF7FF and the
    // surrogates move up to 0xF800..0xFFFF.
    return c >= 0xE000 ? quint64(c - 0x800) : quint64(c + 0x2000);
}

inline quint64 packed(QStringView text, qsizetype from)
{
    quint64 v = 0;
    // The first unit lands in the highest bits, so comparing the numbers compares the texts unit
    // by unit: "ab" gives 0x0061006200000000, which is below "b" with 0x0062000000000000.
    for (qsizetype i = 0; i < 4; ++i)
        v = (v << 16) | orderedUnit(text, from + i);
    return v;
}

double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

int RequestTableModel::compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    qsizetype i = 0;
    // Four units at a time across the shared beginning, which is long for
    // URLs of one host.
    for (; i + 4 <= n; i += 4) {
        quint64 x;
        quint64 y;
        // memcpy because the texts need not be aligned for 64-bit reads. The blocks are tested for
        // equality only; which one is smaller would depend on the machine's byte order.
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        if (x != y)
            break;
    }
    // Finds the exact unit within the block that differed, or goes through the last one to three
    // units.
    while (i < n && pa[i] == pb[i])
        ++i;
    if (i == n)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    char16_t x = pa[i];
    char16_t y = pb[i];
    // UTF-16 units order surrogates below U+E000..U+FFFF; code points put
    // what the surrogates stand for above them.
    if (x >= 0xD800 && y >= 0xD800) {
        // U+1F600 starts with 0xD83D, which becomes 0xF83D, and U+FF01 becomes 0xF701, so the
        // emoji sorts last as its code point demands. When only one unit is at or above 0xD800 the
        // plain comparison is already right.
        x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
        y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
    }
    return x < y ? -1 : 1;
}

RequestTableModel::RequestTableModel(const CappedList<NetEntry>& list, ScopeTest inScope, QObject* parent)
    : QAbstractListModel(parent), list_(list), inScope_(std::move(inScope)), clock_(nowSeconds)
{
    const ListFeed* feed = list_.feed();
    connect(feed, &ListFeed::appended, this, &RequestTableModel::schedule);
    connect(feed, &ListFeed::dropped, this, &RequestTableModel::schedule);
    connect(feed, &ListFeed::rowChanged, this, [this](qsizetype row) {
        const qint64 serial = list_.serial(row);
        // Stored as a serial because the row number may mean another request by the time flush()
        // runs.
        changed_.push_back(serial);
        // A row drawn before the next turn draws what the list holds now.
        if (cached(serial))
            texts_[slot(serial)].shown.reset();
        schedule();
    });
    connect(feed, &ListFeed::reset, this, [this] {
        resetPending_ = true;
        schedule();
    });
    // The order is read off keys_ and all_, so the caches have to come first.
    rebuildCaches();
    rebuildOrder();
}

// The scope test holds a reference to the store and is called again on later updates, so the store
// must outlive the model.
RequestTableModel::RequestTableModel(AppStore& store, QObject* parent)
    : RequestTableModel(store.requests(), [&store](const QUuid& device) { return store.matches(device); }, parent)
{
    connect(&store, &AppStore::scopeChanged, this, &RequestTableModel::scopeMayHaveChanged);
    connect(&store, &AppStore::devicesChanged, this, &RequestTableModel::scopeMayHaveChanged);
    connect(&store, &AppStore::selectedDeviceChanged, this, &RequestTableModel::scopeMayHaveChanged);
}

void RequestTableModel::schedule()
{
    flushLater_.request();
}

void RequestTableModel::scopeMayHaveChanged()
{
    // The remembered answers per device stay in use until flush() asks again through rescope().
    scopeDirty_ = true;
    schedule();
}

int RequestTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(order_.size());
}

QVariant RequestTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const NetEntry* e = entry(index.row());
    if (!e)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return e->method + u' ' + texts(index.row()).tooltip;
    case Qt::ToolTipRole:
        return texts(index.row()).tooltip;
    case IdRole:
        return e->id;
    default:
        return {};
    }
}

const NetEntry* RequestTableModel::entryOfSerial(qint64 serial) const
{
    // The list can drop a request before flush() has taken it out of order_. Such a row still
    // counts in rowCount() but has no entry, so callers must be ready for null.
    const auto row = list_.rowOfSerial(serial);
    return row ? &list_[*row] : nullptr;
}

const NetEntry* RequestTableModel::entry(int row) const
{
    if (row < 0 || size_t(row) >= order_.size())
        return nullptr;
    return entryOfSerial(order_[size_t(row)]);
}

std::optional<int> RequestTableModel::rowOf(const QString& id) const
{
    for (size_t i = 0; i < order_.size(); ++i) {
        const NetEntry* e = entryOfSerial(order_[i]);
        if (e && e->id == id)
            return int(i);
    }
    return std::nullopt;
}

std::optional<int> RequestTableModel::rowOfSerial(qint64 serial) const
{
    // order_ is sorted by the chosen column, not by serial, so a binary search for the serial
    // alone would not work.
    const auto it = std::find(order_.begin(), order_.end(), serial);
    return it == order_.end() ? std::nullopt : std::optional<int>(int(it - order_.begin()));
}

std::vector<NetEntry> RequestTableModel::visibleEntries() const
{
    std::vector<NetEntry> out;
    out.reserve(order_.size());
    for (qint64 s : order_) {
        if (const NetEntry* e = entryOfSerial(s))
            out.push_back(*e);
    }
    return out;
}

RequestTableModel::RowTexts RequestTableModel::texts(int row) const
{
    const NetEntry* e = entry(row);
    const qint64 serial = e ? order_[size_t(row)] : -1;
    if (!e || !cached(serial))
        return {};
    const Texts& c = texts_[slot(serial)];
    // Made when a row is first asked for and kept until the entry changes: the rowChanged handler
    // clears it, and takeIn() replaces the whole record.
    if (!c.shown) {
        RowTexts t;
        // A URL that strict parsing rejects leaves only the host empty; path and tooltip are still
        // filled.
        const QUrl url(e->url, QUrl::StrictMode);
        if (url.isValid())
            t.host = LineText::plain(url.host(QUrl::FullyDecoded), 300);
        t.path = LineText::plain(e->path());
        t.tooltip = LineText::plain(e->url);
        t.status = NetStatus::text(*e);
        c.shown = std::move(t);
    }
    return *c.shown;
}

bool RequestTableModel::failed(int row) const
{
    const NetEntry* e = entry(row);
    return e && NetStatus::failed(*e);
}

WaterfallBar RequestTableModel::bar(const NetEntry& e, const Waterfall& span)
{
    const double start = double(e.started.toMSecsSinceEpoch()) / 1000.0;
    const bool timed = e.durationMs && std::isfinite(*e.durationMs);
    // A finished request without a usable duration gets no length, while a pending one reaches up
    // to `now`, the moment of the last updateWaterfall(), so its bar grows only when that runs
    // again.
    const double d = timed ? *e.durationMs / 1000.0 : (e.done ? 0.0 : span.now - start);
    // Both values are shares of the whole span. With t0 = 100, a span of 4, a start at 101 and
    // 2000 ms, the offset is 0.25 and the fraction 0.5.
    WaterfallBar b{(start - span.t0) / span.span, d / span.span};
    if (!std::isfinite(b.offset))
        b.offset = 0;
    if (!std::isfinite(b.fraction))
        b.fraction = 0;
    return b;
}

WaterfallBar RequestTableModel::bar(int row) const
{
    const NetEntry* e = entry(row);
    return e ? bar(*e, waterfall_) : WaterfallBar{};
}

std::optional<int> RequestTableModel::moveTarget(const std::optional<QString>& selection, int step) const
{
    const int count = rowCount();
    if (count == 0)
        return std::nullopt;
    if (selection) {
        // Stops at the ends instead of wrapping: from the last of 10 rows a step of 1 stays at row
        // 9.
        if (const auto at = rowOf(*selection))
            return std::clamp(*at + step, 0, count - 1);
    }
    // Without a selection, or with one that the filter hides, moving down starts at the first row
    // and moving up at the last.
    return step < 1 ? count - 1 : 0;
}

void RequestTableModel::setFilter(const NetFilter& filter)
{
    if (filter == filter_)
        return;
    filter_ = filter;
    // rebuildOrder() finds each entry by its distance from the list's first serial, so the caches
    // must match the list before it runs. takeIn() without a Shown does that and leaves the
    // visibility to rebuildOrder(). The flush that may still be scheduled then finds these changes
    // already taken in.
    if (resetPending_)
        rebuildCaches();
    else
        takeIn(nullptr);
    rebuildOrder();
}

void RequestTableModel::setSort(NetColumn column, bool ascending)
{
    if (column == column_ && ascending == ascending_)
        return;
    // What arrived meanwhile goes in by the old order first.
    const bool fresh = resetPending_;
    // takeIn() searches all_ by binary search using column_, so it has to run while that still
    // names the column all_ is sorted by.
    if (!fresh)
        takeIn(nullptr);
    const bool newColumn = column != column_;
    column_ = column;
    ascending_ = ascending;
    // rebuildCaches() sorts as its last step. If only the direction changed, all_ is still right
    // and no sort is needed.
    if (fresh)
        rebuildCaches();
    else if (newColumn)
        sortAll();
    // The full order is ascending; the other direction reads it backwards.
    rebuildOrder();
}

void RequestTableModel::clickColumn(NetColumn column)
{
    if (column == column_)
        setSort(column, !ascending_);
    else
        setSort(column, true);
}

RequestTableModel::Keys RequestTableModel::makeKeys(const NetEntry& e)
{
    Keys k;
    k.startedMs = e.started.toMSecsSinceEpoch();
    // In ascending order, errors without a status come first with -1, then requests with neither
    // at 0, then the real codes.
    k.statusKey = e.status ? *e.status : (e.error ? -1 : 0);
    // A missing duration sorts before 0 ms. Infinity is kept as a sort key here but is not `timed`
    // below, so it cannot stretch the waterfall.
    k.durationKey = e.durationMs && !std::isnan(*e.durationMs) ? *e.durationMs : -1;
    k.sizeKey = e.size.value_or(-1);
    k.startSec = double(k.startedMs) / 1000.0;
    k.timed = e.durationMs && std::isfinite(*e.durationMs);
    // A start at 5000 ms with a duration of 250 ms ends at 5.25 seconds.
    k.endSec = k.timed ? k.startSec + *e.durationMs / 1000.0 : k.startSec;
    k.done = e.done;
    k.failed = NetStatus::failed(e);
    k.mocked = e.rule.has_value();
    k.hasOperation = e.operation.has_value();
    return k;
}

const RequestTableModel::Texts& RequestTableModel::Texts::of(const NetEntry& e) const
{
    // Filled once per record. There is no way back to "not ready": takeIn() gives a changed entry
    // a new record instead.
    if (ready)
        return *this;
    urlLower = e.url.toLower();
    methodLower = e.method.toLower();
    statusLower = NetStatus::text(e).toLower();
    if (e.operation)
        operationLower = e.operation->toLower();
    // Normalised so that "é" as one character and as "e" with a combining accent sort as the same
    // text.
    urlKey = e.url.normalized(QString::NormalizationForm_C);
    methodKey = e.method.normalized(QString::NormalizationForm_C);
    // The four numbers cover the first 16 code units of the URL, enough to settle many comparisons
    // without touching the string.
    for (int i = 0; i < 4; ++i)
        urlHint[i] = packed(urlKey, 4 * i);
    methodHint = packed(methodKey, 0);
    ready = true;
    return *this;
}

bool RequestTableModel::inScope(const QUuid& device) const
{
    // Runs of rows of one device are the rule.
    if (lastScope_ && lastScope_->first == device)
        return lastScope_->second;
    // Each device is asked about once and remembered; rescope() later goes through exactly these
    // devices. Without a scope test everything is in scope.
    auto it = scope_.constFind(device);
    if (it == scope_.constEnd())
        it = scope_.insert(device, inScope_ ? inScope_(device) : true);
    lastScope_ = {device, *it};
    return *it;
}

bool RequestTableModel::passes(const Keys& k, const Texts& t, const NetEntry& e, const QString& q) const
{
    // The checks on plain values come first, and the text search, which may have to build
    // lower-case copies, comes last. `q` must already be lower case.
    if (!inScope(e.device))
        return false;
    if (filter_.method != u"*" && e.method != filter_.method)
        return false;
    const QString& group = filter_.statusFilter;
    // "4xx" gives low = 400 and lets 400 to 499 through. "all" has three letters too but does not
    // end in "xx", so it skips this test. A request without a status fails every such group.
    if (group.size() == 3 && group.endsWith(u"xx") && group[0] >= u'2' && group[0] <= u'5') {
        const qint64 low = (group[0].unicode() - u'0') * 100;
        if (!e.status || *e.status < low || *e.status > low + 99)
            return false;
    }
    switch (filter_.kind) {
    case NetKind::all:
        break;
    case NetKind::errors:
        if (!k.failed)
            return false;
        break;
    case NetKind::mocked:
        if (!k.mocked)
            return false;
        break;
    case NetKind::graphql:
        if (!k.hasOperation)
            return false;
        break;
    case NetKind::media:
        // The answer is remembered in the row's texts, so a later filter run does not ask again
        // until the entry changes.
        if (!t.media)
            t.media = e.isMedia();
        if (!*t.media)
            return false;
        break;
    }
    if (q.isEmpty())
        return true;
    t.of(e);
    // The status is searched as the pill shows it, so "err" finds requests reading "ERR" and "40"
    // finds 404.
    return t.urlLower.contains(q) || t.methodLower.contains(q) || t.statusLower.contains(q)
        || (k.hasOperation && t.operationLower.contains(q));
}

int RequestTableModel::compareKeys(const Keys& ka, const Texts& ta, const Keys& kb, const Texts& tb) const
{
    // For the method and URL columns both sides must have been through Texts::of(), or empty hints
    // and keys would compare as equal. sortAll() and takeIn() see to that.
    switch (column_) {
    case NetColumn::started:
        return compareValues(ka.startedMs, kb.startedMs);
    case NetColumn::status:
        return compareValues(ka.statusKey, kb.statusKey);
    case NetColumn::method:
        // Hints that differ settle the order; equal ones cover only the first four units, so the
        // full texts decide.
        if (ta.methodHint != tb.methodHint)
            return ta.methodHint < tb.methodHint ? -1 : 1;
        return compareCodePoints(ta.methodKey, tb.methodKey);
    case NetColumn::url:
        for (int i = 0; i < 4; ++i) {
            if (ta.urlHint[i] != tb.urlHint[i])
                return ta.urlHint[i] < tb.urlHint[i] ? -1 : 1;
        }
        return compareCodePoints(ta.urlKey, tb.urlKey);
    case NetColumn::duration:
        return compareValues(ka.durationKey, kb.durationKey);
    case NetColumn::size:
        return compareValues(ka.sizeKey, kb.sizeKey);
    }
    return 0;
}

bool RequestTableModel::less(qint64 a, qint64 b) const
{
    const size_t i = slot(a);
    const size_t j = slot(b);
    const int c = compareKeys(keys_[i], texts_[i], keys_[j], texts_[j]);
    // Equal keys are ordered by serial, so no two rows tie. That is what lets takeIn() find the
    // exact place of a row with a binary search.
    return c != 0 ? c < 0 : a < b;
}

namespace {

// A batch of new serials, already in order, put into an ordered list in one
// pass: each finds its place by binary search, the rest is copied.
template <typename Before>
std::vector<qsizetype> mergeInto(std::vector<qint64>& list, const std::vector<qint64>& batch, Before before)
{
    std::vector<qsizetype> places;
    places.reserve(batch.size());
    auto from = list.begin();
    for (qint64 s : batch) {
        // The batch is in order, so each search can start where the last one ended. The places
        // refer to the list before merging: [1, 4, 9] with the batch [2, 5] gives places 1 and 2
        // and the result [1, 2, 4, 5, 9].
        from = std::lower_bound(from, list.end(), s, before);
        places.push_back(from - list.begin());
    }
    if (batch.empty())
        return places;
    std::vector<qint64> merged;
    merged.reserve(list.size() + batch.size());
    qsizetype copied = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
        merged.insert(merged.end(), list.begin() + copied, list.begin() + places[i]);
        copied = places[i];
        merged.push_back(batch[i]);
    }
    merged.insert(merged.end(), list.begin() + copied, list.end());
    list.swap(merged);
    return places;
}

} // namespace

void RequestTableModel::sortAll()
{
    const size_t n = keys_.size();
    all_.resize(n);
    const bool text = column_ == NetColumn::url || column_ == NetColumn::method;
    if (!text) {
        // The serial is the second part of the pair, so equal keys fall back to it just as in
        // less().
        std::vector<std::pair<double, qint64>> items(n);
        for (size_t i = 0; i < n; ++i) {
            const Keys& k = keys_[i];
            double key = 0;
            switch (column_) {
            case NetColumn::started:
                key = double(k.startedMs);
                break;
            case NetColumn::status:
                key = double(k.statusKey);
                break;
            case NetColumn::duration:
                key = k.durationKey;
                break;
            case NetColumn::size:
                key = double(k.sizeKey);
                break;
            default:
                break;
            }
            items[i] = {key, cacheBase_ + qint64(i)};
        }
        // Whole numbers beyond 2^53 would lose their order as doubles.
        const bool exact = std::all_of(items.begin(), items.end(),
                                       [](const auto& it) { return std::abs(it.first) < 9007199254740992.0; });
        if (exact) {
            std::sort(items.begin(), items.end());
            for (size_t i = 0; i < n; ++i)
                all_[i] = items[i].second;
            return;
        }
        // The slower way compares the original keys through less(). An infinite duration leads
        // here as well, since it fails the limit above.
        for (size_t i = 0; i < n; ++i)
            all_[i] = cacheBase_ + qint64(i);
        std::sort(all_.begin(), all_.end(), [this](qint64 a, qint64 b) { return less(a, b); });
        return;
    }
    // Texts: sorted by eight code units past the prefix every text shares,
    // and by the whole text only where those agree, so that most comparisons
    // stay inside one small array.
    const qint64 first = list_.serial(0);
    // Has to be complete before keyOf() is used, because the keys stay empty until of() fills
    // them.
    for (size_t i = 0; i < n; ++i)
        texts_[i].of(list_[qsizetype(cacheBase_ + qint64(i) - first)]);
    auto keyOf = [&](size_t i) -> const QString& {
        return column_ == NetColumn::url ? texts_[i].urlKey : texts_[i].methodKey;
    };
    qsizetype common = n ? keyOf(0).size() : 0;
    for (size_t i = 1; i < n && common > 0; ++i) {
        const QString& a = keyOf(0);
        const QString& b = keyOf(i);
        qsizetype m = std::min({common, a.size(), b.size()});
        qsizetype j = 0;
        while (j < m && a[j] == b[j])
            ++j;
        common = j;
    }
    struct Item {
        quint64 p0;
        quint64 p1;
        // Points into texts_, which must not change while the items are in use.
        const QString* text;
        qint64 serial;
    };
    std::vector<Item> items(n);
    for (size_t i = 0; i < n; ++i) {
        const QString& t = keyOf(i);
        items[i] = {packed(t, common), packed(t, common + 4), &t, cacheBase_ + qint64(i)};
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.p0 != b.p0)
            return a.p0 < b.p0;
        if (a.p1 != b.p1)
            return a.p1 < b.p1;
        const int c = compareCodePoints(*a.text, *b.text);
        return c != 0 ? c < 0 : a.serial < b.serial;
    });
    for (size_t i = 0; i < n; ++i)
        all_[i] = items[i].serial;
}

void RequestTableModel::rebuildCaches()
{
    resetPending_ = false;
    // Changes noted so far need no separate handling, since every entry is read afresh below.
    changed_.clear();
    keys_.clear();
    texts_.clear();
    geo_.clear();
    // From here on slot i belongs to serial cacheBase_ + i in all three caches. order_ still holds
    // the old rows, so rebuildOrder() must follow.
    cacheBase_ = list_.serial(0);
    for (const NetEntry& e : list_) {
        keys_.push_back(makeKeys(e));
        texts_.push_back(Texts());
        geo_.push_back(makeGeo(keys_.back()));
    }
    sortAll();
}

void RequestTableModel::rebuildOrder()
{
    beginResetModel();
    order_.clear();
    const QString q = filter_.query.toLower();
    // Tested in store order, which reads the rows front to back; then taken
    // in sorted order by their flags alone.
    const qint64 first = list_.serial(0);
    for (size_t i = 0; i < keys_.size(); ++i)
        geo_[i].visible = passes(keys_[i], texts_[i], list_[qsizetype(cacheBase_ + qint64(i) - first)], q);
    order_.reserve(all_.size());
    auto take = [&](qint64 s) {
        if (geo_[slot(s)].visible)
            order_.push_back(s);
    };
    if (ascending_)
        std::for_each(all_.begin(), all_.end(), take);
    else
        std::for_each(all_.rbegin(), all_.rend(), take);
    endResetModel();
    // Comes after the visibility flags are set, because the span covers visible rows only.
    updateWaterfall();
}

bool RequestTableModel::rescope()
{
    // This is a copy of one answer in scope_ and would otherwise go on giving the old one.
    lastScope_.reset();
    bool moved = false;
    for (auto it = scope_.begin(); it != scope_.end(); ++it) {
        const bool now = inScope_ ? inScope_(it.key()) : true;
        if (now != it.value()) {
            it.value() = now;
            moved = true;
        }
    }
    // True only when an answer changed, which spares flush() a model reset when a signal made no
    // difference. Devices not met yet are asked by inScope() when their first row is tested.
    return moved;
}

void RequestTableModel::flush()
{
    flushLater_.cancel();
    if (resetPending_) {
        scopeDirty_ = false;
        // The result does not matter here, as everything is rebuilt anyway; the call is needed to
        // refresh the remembered answers.
        rescope();
        rebuildCaches();
        rebuildOrder();
        Q_EMIT rowsUpdated();
        return;
    }
    const bool rescoped = scopeDirty_ && rescope();
    scopeDirty_ = false;
    if (rescoped) {
        // A changed scope can show or hide rows anywhere, so visibility is tested again for the
        // whole list instead of marking single rows.
        takeIn(nullptr);
        rebuildOrder();
        Q_EMIT rowsUpdated();
        return;
    }
    const qint64 known = cacheBase_ + qint64(keys_.size());
    // serial(size()) is the serial the next request will get. If it equals `known`, nothing was
    // added, and if the first serial has not passed cacheBase_, nothing was dropped.
    if (changed_.empty() && list_.serial(list_.size()) == known && list_.serial(0) <= cacheBase_)
        return;
    Shown shown;
    takeIn(&shown);
    // Must follow takeIn() directly: the marks are laid out by the cache slots as takeIn() leaves
    // them.
    applyShown(shown);
    updateWaterfall();
    Q_EMIT rowsUpdated();
}

void RequestTableModel::takeIn(Shown* shown)
{
    const qint64 first = list_.serial(0);
    const qint64 end = list_.serial(list_.size());
    // One past the last cached serial. With 10 to 14 cached and 12 to 17 in the list, first is 12,
    // known 15 and end 18: 10 and 11 go, and 15 to 17 are new.
    const qint64 known = cacheBase_ + qint64(keys_.size());
    const QString q = filter_.query.toLower();

    // Rows whose sort key moved are found in the full order before any
    // cache changes.
    std::sort(changed_.begin(), changed_.end());
    // A request may change several times before a flush, but its place may be listed for removal
    // only once.
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    struct Fresh {
        qint64 serial;
        Keys keys;
        Texts texts;
        char mark = 0;
        bool shown = false;
    };
    std::vector<Fresh> fresh;
    std::vector<qsizetype> leaveAll;
    std::vector<qint64> enterAll;
    const auto lessThan = [this](qint64 a, qint64 b) { return less(a, b); };
    for (qint64 s : changed_) {
        // Dropped requests leave with the front of the caches, and ones not cached yet are read in
        // full by the loop for new rows.
        if (s < first || s >= known)
            continue;
        const NetEntry& e = list_[qsizetype(s - first)];
        Fresh f{s, makeKeys(e), Texts()};
        if (textColumn())
            f.texts.of(e);
        const bool moved = compareKeys(keys_[slot(s)], texts_[slot(s)], f.keys, f.texts) != 0;
        if (moved) {
            // less() reads the cached keys, by which all_ is still sorted. With the new keys
            // already stored, the search could end at the wrong place.
            leaveAll.push_back(std::lower_bound(all_.begin(), all_.end(), s, lessThan) - all_.begin());
            enterAll.push_back(s);
        }
        const bool was = geo_[slot(s)].visible;
        // Without a Shown the caller runs rebuildOrder() next, which tests every row again, so the
        // old flag will do.
        f.shown = shown ? passes(f.keys, f.texts, e, q) : was;
        // A visible row that keeps its place only needs redrawing. One that moves both leaves and
        // enters, and one hidden before and after gets no mark.
        if (was && f.shown && !moved)
            f.mark = touched;
        else
            f.mark = char((was ? leaves : 0) | (f.shown ? enters : 0));
        fresh.push_back(std::move(f));
    }
    changed_.clear();

    if (first > cacheBase_ || !leaveAll.empty()) {
        // The places were counted in all_ before any removal, so sorting them lets a single pass
        // skip them while it also drops serials the list no longer has.
        std::sort(leaveAll.begin(), leaveAll.end());
        std::vector<qint64> kept;
        kept.reserve(all_.size());
        size_t r = 0;
        for (size_t i = 0; i < all_.size(); ++i) {
            if (r < leaveAll.size() && qsizetype(i) == leaveAll[r]) {
                ++r;
                continue;
            }
            if (all_[i] >= first)
                kept.push_back(all_[i]);
        }
        all_.swap(kept);
    }
    // Kept by serial for now, because slots shift when the front of the caches is dropped below.
    std::vector<std::pair<qint64, char>> marks;
    for (Fresh& f : fresh) {
        Geo& g = geo_[slot(f.serial)];
        const bool was = g.visible;
        g = makeGeo(f.keys);
        // The flag has to go on telling what order_ currently shows; applyShown() changes it by
        // the marks.
        g.visible = was;
        keys_[slot(f.serial)] = f.keys;
        texts_[slot(f.serial)] = std::move(f.texts);
        if (shown)
            marks.emplace_back(f.serial, f.mark);
    }
    if (cacheBase_ < first) {
        // The list may have moved past everything cached. With 10 to 14 cached and the list
        // starting at 20, only 5 rows can go and cacheBase_ becomes 15; the check for empty caches
        // then sets it to 20.
        const size_t gone = size_t(std::min<qint64>(first - cacheBase_, qint64(keys_.size())));
        keys_.dropFront(gone);
        texts_.dropFront(gone);
        geo_.dropFront(gone);
        cacheBase_ += qint64(gone);
    }
    if (keys_.empty())
        cacheBase_ = first;
    // Starting at the later of the two skips requests that arrived and were dropped again between
    // two flushes.
    for (qint64 s = std::max(known, first); s < end; ++s) {
        const NetEntry& e = list_[qsizetype(s - first)];
        keys_.push_back(makeKeys(e));
        texts_.push_back(Texts());
        if (textColumn())
            texts_.back().of(e);
        geo_.push_back(makeGeo(keys_.back()));
        enterAll.push_back(s);
        if (shown && passes(keys_.back(), texts_.back(), e, q))
            marks.emplace_back(s, enters);
    }
    // Sorted only now, since less() needs the new keys in the caches. The moved rows were taken
    // out of all_ above, so what remains there is still in order for the merge.
    std::sort(enterAll.begin(), enterAll.end(), lessThan);
    mergeInto(all_, enterAll, lessThan);

    if (shown) {
        shown->first = first;
        shown->marks.assign(keys_.size(), 0);
        for (const auto& [s, mark] : marks)
            shown->marks[slot(s)] = mark;
    }
}

void RequestTableModel::applyShown(Shown& shown)
{
    const std::vector<char>& marks = shown.marks;
    // What leaves, by place in the shown order as it stands.
    std::vector<std::pair<qsizetype, qsizetype>> removeRuns;
    size_t leaving = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
        const qint64 s = order_[i];
        // Requests the list has dropped leave without a mark. They must be tested first, as they
        // no longer have a slot to look up.
        if (s >= shown.first && !(marks[slot(s)] & leaves))
            continue;
        ++leaving;
        const qsizetype at = qsizetype(i);
        // Neighbouring places join into one run: 3, 4 and 7 become 3 to 4 and 7 to 7, which makes
        // two signals instead of three.
        if (!removeRuns.empty() && removeRuns.back().second + 1 == at)
            removeRuns.back().second = at;
        else
            removeRuns.emplace_back(at, at);
    }
    for (size_t i = 0; i < marks.size(); ++i) {
        // Leaving is applied before entering, so a row that moves and carries both marks ends up
        // visible.
        if (marks[i] & leaves)
            geo_[i].visible = false;
        if (marks[i] & enters)
            geo_[i].visible = true;
    }
    // The new shown order, read off the full one, and what entered it, by
    // place in that order.
    std::vector<qint64> next;
    next.reserve(order_.size() - leaving + 64);
    std::vector<std::pair<qsizetype, qsizetype>> insertRuns;
    qsizetype low = std::numeric_limits<qsizetype>::max();
    qsizetype high = -1;
    auto take = [&](qint64 s) {
        const size_t i = slot(s);
        if (!geo_[i].visible)
            return;
        const qsizetype at = qsizetype(next.size());
        next.push_back(s);
        if (marks[i] & enters) {
            if (!insertRuns.empty() && insertRuns.back().second + 1 == at)
                insertRuns.back().second = at;
            else
                insertRuns.emplace_back(at, at);
        } else if (marks[i] & touched) {
            // Collects one range around the touched rows. It may include rows in between that did
            // not change, which costs only a redraw.
            low = std::min(low, at);
            high = std::max(high, at);
        }
    };
    if (ascending_)
        std::for_each(all_.begin(), all_.end(), take);
    else
        std::for_each(all_.rbegin(), all_.rend(), take);

    if (removeRuns.size() > kMaxRuns || insertRuns.size() > kMaxRuns) {
        // One change of the whole order rather than a reset: the rows that
        // stay keep their indexes, so a view can hold the rows it shows in place.
        Q_EMIT layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        std::unordered_map<qint64, int> rowOf;
        if (!before.isEmpty()) {
            rowOf.reserve(next.size());
            for (size_t i = 0; i < next.size(); ++i)
                rowOf.emplace(next[i], int(i));
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& i : before) {
            // The old row leads to its serial through order_, so this has to happen before the
            // swap. A row that is no longer shown gets an invalid index.
            const auto it = rowOf.find(order_[size_t(i.row())]);
            after.push_back(it == rowOf.end() ? QModelIndex() : index(it->second, i.column()));
        }
        order_.swap(next);
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged();
        return;
    }
    // From back to front, so that removing 7 to 7 leaves the places 3 to 4 correct. Qt requires
    // each change to the data to lie between its begin and end calls.
    for (auto run = removeRuns.rbegin(); run != removeRuns.rend(); ++run) {
        beginRemoveRows(QModelIndex(), int(run->first), int(run->second));
        order_.erase(order_.begin() + run->first, order_.begin() + run->second + 1);
        endRemoveRows();
    }
    // Front to back at their final places: everything before each place is
    // final by the time it is reached.
    for (const auto& [from, to] : insertRuns) {
        beginInsertRows(QModelIndex(), int(from), int(to));
        // The rows that stayed are in the same sequence in both lists, so after the last run
        // order_ equals `next`.
        order_.insert(order_.begin() + from, next.begin() + from, next.begin() + to + 1);
        endInsertRows();
    }
    // Comes last because the range was counted in the finished order.
    if (high >= 0)
        Q_EMIT dataChanged(index(int(low)), index(int(high)));
}

void RequestTableModel::updateWaterfall()
{
    Waterfall w;
    w.now = clock_ ? clock_() : nowSeconds();
    double t0 = std::numeric_limits<double>::infinity();
    double t1 = -std::numeric_limits<double>::infinity();
    for (const Geo& g : geo_) {
        if (!g.visible)
            continue;
        t0 = std::min(t0, g.start);
        // A pending request extends to now, but not to before its own start, should the clock read
        // earlier than that. Visible rows from 100 to 101 and one pending since 102 give, at 104,
        // a span from 100 to 104.
        const double endAt = g.pending ? std::max(g.start, w.now) : g.end;
        if (std::isfinite(endAt))
            t1 = std::max(t1, endAt);
    }
    // With no visible row both ends fall back to now.
    w.t0 = std::isfinite(t0) ? t0 : w.now;
    w.t1 = std::isfinite(t1) ? t1 : w.now;
    const double span = w.t1 - w.t0;
    // At least a millisecond, because bar() divides by it; a single request without a length would
    // otherwise give 0.
    w.span = std::isfinite(span) ? std::max(span, 0.001) : 0.001;
    waterfall_ = w;
    Q_EMIT waterfallChanged();
}

} // namespace mirelto
