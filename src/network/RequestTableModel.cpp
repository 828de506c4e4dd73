#include "network/RequestTableModel.h"

#include "store/AppStore.h"
#include "ui/LineText.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirelto {

namespace {

// Above this many separate places a turn's changes reach, the view is told
// once that everything changed instead of place by place.
constexpr size_t kMaxRuns = 16;

template <typename T>
int compareValues(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

int RequestTableModel::compareCodePoints(QStringView a, QStringView b)
{
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end())
        return ib == b.end() ? 0 : -1;
    if (ib == b.end())
        return 1;
    char16_t x = ia->unicode();
    char16_t y = ib->unicode();
    // UTF-16 units order surrogates below U+E000..U+FFFF; code points put
    // what the surrogates stand for above them.
    if (x >= 0xD800 && y >= 0xD800) {
        x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
        y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
    }
    return x < y ? -1 : 1;
}

RequestTableModel::RequestTableModel(const CappedList<NetEntry>& list, ScopeTest inScope, QObject* parent)
    : QAbstractListModel(parent), list_(list), inScope_(std::move(inScope)), clock_(nowSeconds)
{
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(0);
    connect(&flushTimer_, &QTimer::timeout, this, &RequestTableModel::flush);
    const ListFeed* feed = list_.feed();
    connect(feed, &ListFeed::appended, this, &RequestTableModel::schedule);
    connect(feed, &ListFeed::dropped, this, &RequestTableModel::schedule);
    connect(feed, &ListFeed::rowChanged, this, [this](qsizetype row) {
        const qint64 serial = list_.serial(row);
        changed_.push_back(serial);
        // A row drawn before the next turn draws what the list holds now.
        if (serial >= cacheBase_ && serial < cacheBase_ + qint64(caches_.size()))
            cache(serial).texts.reset();
        schedule();
    });
    connect(feed, &ListFeed::reset, this, [this] {
        resetPending_ = true;
        schedule();
    });
    rebuildCaches();
    rebuildOrder();
}

RequestTableModel::RequestTableModel(AppStore& store, QObject* parent)
    : RequestTableModel(store.requests(), [&store](const QUuid& device) { return store.matches(device); }, parent)
{
    connect(&store, &AppStore::scopeChanged, this, &RequestTableModel::scopeMayHaveChanged);
    connect(&store, &AppStore::devicesChanged, this, &RequestTableModel::scopeMayHaveChanged);
    connect(&store, &AppStore::selectedDeviceChanged, this, &RequestTableModel::scopeMayHaveChanged);
}

void RequestTableModel::schedule()
{
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

void RequestTableModel::scopeMayHaveChanged()
{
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
    if (!e)
        return {};
    const RowCache& c = cache(order_[size_t(row)]);
    if (!c.texts) {
        RowTexts t;
        const QUrl url(e->url, QUrl::StrictMode);
        if (url.isValid())
            t.host = LineText::plain(url.host(QUrl::FullyDecoded), 300);
        t.path = LineText::plain(e->path());
        t.tooltip = LineText::plain(e->url);
        t.status = NetStatus::text(*e);
        c.texts = std::move(t);
    }
    return *c.texts;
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
    const double d = timed ? *e.durationMs / 1000.0 : (e.done ? 0.0 : span.now - start);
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
        if (const auto at = rowOf(*selection))
            return std::clamp(*at + step, 0, count - 1);
    }
    return step < 1 ? count - 1 : 0;
}

void RequestTableModel::setFilter(const NetFilter& filter)
{
    if (filter == filter_)
        return;
    filter_ = filter;
    refreshCaches();
    rebuildOrder();
}

void RequestTableModel::setSort(NetColumn column, bool ascending)
{
    if (column == column_ && ascending == ascending_)
        return;
    column_ = column;
    ascending_ = ascending;
    refreshCaches();
    rebuildOrder();
}

void RequestTableModel::clickColumn(NetColumn column)
{
    if (column == column_)
        setSort(column, !ascending_);
    else
        setSort(column, true);
}

RequestTableModel::RowCache RequestTableModel::make(const NetEntry& e)
{
    RowCache c;
    c.urlLower = e.url.toLower();
    c.methodLower = e.method.toLower();
    c.statusLower = NetStatus::text(e).toLower();
    c.hasOperation = e.operation.has_value();
    if (e.operation)
        c.operationLower = e.operation->toLower();
    c.urlKey = e.url.normalized(QString::NormalizationForm_C);
    c.methodKey = e.method.normalized(QString::NormalizationForm_C);
    c.startedMs = e.started.toMSecsSinceEpoch();
    c.statusKey = e.status ? *e.status : (e.error ? -1 : 0);
    c.durationKey = e.durationMs && !std::isnan(*e.durationMs) ? *e.durationMs : -1;
    c.sizeKey = e.size.value_or(-1);
    c.startSec = double(c.startedMs) / 1000.0;
    if (e.durationMs && std::isfinite(*e.durationMs))
        c.durationMs = e.durationMs;
    c.done = e.done;
    c.failed = NetStatus::failed(e);
    c.mocked = e.rule.has_value();
    return c;
}

bool RequestTableModel::inScope(const QUuid& device) const
{
    auto it = scope_.constFind(device);
    if (it == scope_.constEnd())
        it = scope_.insert(device, inScope_ ? inScope_(device) : true);
    return *it;
}

bool RequestTableModel::passes(const RowCache& c, const NetEntry& e, const QString& q) const
{
    if (!inScope(e.device))
        return false;
    if (filter_.method != u"*" && e.method != filter_.method)
        return false;
    const QString& group = filter_.statusFilter;
    if (group.size() == 3 && group.endsWith(u"xx") && group[0] >= u'2' && group[0] <= u'5') {
        const qint64 low = (group[0].unicode() - u'0') * 100;
        if (!e.status || *e.status < low || *e.status > low + 99)
            return false;
    }
    switch (filter_.kind) {
    case NetKind::all:
        break;
    case NetKind::errors:
        if (!c.failed)
            return false;
        break;
    case NetKind::mocked:
        if (!c.mocked)
            return false;
        break;
    case NetKind::graphql:
        if (!c.hasOperation)
            return false;
        break;
    case NetKind::media:
        if (!c.media)
            c.media = e.isMedia();
        if (!*c.media)
            return false;
        break;
    }
    if (q.isEmpty())
        return true;
    return c.urlLower.contains(q) || c.methodLower.contains(q) || c.statusLower.contains(q)
        || (c.hasOperation && c.operationLower.contains(q));
}

int RequestTableModel::compareKeys(const RowCache& a, const RowCache& b) const
{
    switch (column_) {
    case NetColumn::started:
        return compareValues(a.startedMs, b.startedMs);
    case NetColumn::status:
        return compareValues(a.statusKey, b.statusKey);
    case NetColumn::method:
        return compareCodePoints(a.methodKey, b.methodKey);
    case NetColumn::url:
        return compareCodePoints(a.urlKey, b.urlKey);
    case NetColumn::duration:
        return compareValues(a.durationKey, b.durationKey);
    case NetColumn::size:
        return compareValues(a.sizeKey, b.sizeKey);
    }
    return 0;
}

bool RequestTableModel::before(qint64 a, qint64 b) const
{
    int c = compareKeys(cache(a), cache(b));
    if (c == 0)
        c = compareValues(a, b);
    return ascending_ ? c < 0 : c > 0;
}

qsizetype RequestTableModel::positionOf(qint64 serial) const
{
    const auto it = std::lower_bound(order_.begin(), order_.end(), serial,
                                     [this](qint64 a, qint64 b) { return before(a, b); });
    return it - order_.begin();
}

void RequestTableModel::rebuildCaches()
{
    resetPending_ = false;
    changed_.clear();
    caches_.clear();
    cacheBase_ = list_.serial(0);
    for (const NetEntry& e : list_)
        caches_.push_back(make(e));
}

void RequestTableModel::refreshCaches()
{
    if (resetPending_) {
        rebuildCaches();
        return;
    }
    const qint64 first = list_.serial(0);
    const qint64 end = list_.serial(list_.size());
    while (!caches_.empty() && cacheBase_ < first) {
        caches_.pop_front();
        ++cacheBase_;
    }
    if (caches_.empty())
        cacheBase_ = first;
    const qint64 known = cacheBase_ + qint64(caches_.size());
    for (qint64 s : changed_) {
        if (s >= first && s < known)
            cache(s) = make(list_[qsizetype(s - first)]);
    }
    changed_.clear();
    for (qint64 s = known; s < end; ++s)
        caches_.push_back(make(list_[qsizetype(s - first)]));
}

void RequestTableModel::rebuildOrder()
{
    beginResetModel();
    order_.clear();
    const QString q = filter_.query.toLower();
    const qint64 first = list_.serial(0);
    for (size_t i = 0; i < caches_.size(); ++i) {
        RowCache& c = caches_[i];
        const qint64 s = cacheBase_ + qint64(i);
        c.visible = passes(c, list_[qsizetype(s - first)], q);
        if (c.visible)
            order_.push_back(s);
    }
    std::sort(order_.begin(), order_.end(), [this](qint64 a, qint64 b) { return before(a, b); });
    endResetModel();
    updateWaterfall();
}

bool RequestTableModel::rescope()
{
    bool moved = false;
    for (auto it = scope_.begin(); it != scope_.end(); ++it) {
        const bool now = inScope_ ? inScope_(it.key()) : true;
        if (now != it.value()) {
            it.value() = now;
            moved = true;
        }
    }
    return moved;
}

void RequestTableModel::flush()
{
    flushTimer_.stop();
    if (resetPending_) {
        scopeDirty_ = false;
        rescope();
        rebuildCaches();
        rebuildOrder();
        Q_EMIT rowsUpdated();
        return;
    }
    const bool rescoped = scopeDirty_ && rescope();
    scopeDirty_ = false;
    if (rescoped) {
        refreshCaches();
        rebuildOrder();
        Q_EMIT rowsUpdated();
        return;
    }
    incremental();
}

void RequestTableModel::incremental()
{
    const qint64 first = list_.serial(0);
    const qint64 end = list_.serial(list_.size());
    const qint64 known = cacheBase_ + qint64(caches_.size());
    if (changed_.empty() && end == known && first <= cacheBase_)
        return;
    const QString q = filter_.query.toLower();

    // Everything is looked up against the order as it stands, before any
    // cache changes.
    std::vector<qsizetype> removeAt;
    if (first > cacheBase_) {
        for (size_t i = 0; i < order_.size(); ++i) {
            if (order_[i] < first)
                removeAt.push_back(qsizetype(i));
        }
    }
    std::sort(changed_.begin(), changed_.end());
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    std::vector<qint64> insert;
    std::vector<qint64> touched;
    std::vector<std::pair<qint64, RowCache>> fresh;
    for (qint64 s : changed_) {
        if (s < first || s >= known)
            continue;
        const RowCache& old = cache(s);
        RowCache next = make(list_[qsizetype(s - first)]);
        const bool shown = passes(next, list_[qsizetype(s - first)], q);
        if (old.visible) {
            if (shown && compareKeys(old, next) == 0) {
                touched.push_back(s);
            } else {
                removeAt.push_back(positionOf(s));
                if (shown)
                    insert.push_back(s);
            }
        } else if (shown) {
            insert.push_back(s);
        }
        fresh.emplace_back(s, std::move(next));
    }
    changed_.clear();
    for (auto& [s, next] : fresh) {
        next.visible = cache(s).visible;
        cache(s) = std::move(next);
    }
    while (!caches_.empty() && cacheBase_ < first) {
        caches_.pop_front();
        ++cacheBase_;
    }
    if (caches_.empty())
        cacheBase_ = first;
    for (qint64 s = std::max(known, first); s < end; ++s) {
        RowCache c = make(list_[qsizetype(s - first)]);
        const bool shown = passes(c, list_[qsizetype(s - first)], q);
        caches_.push_back(std::move(c));
        if (shown)
            insert.push_back(s);
    }

    std::sort(removeAt.begin(), removeAt.end());
    removeAt.erase(std::unique(removeAt.begin(), removeAt.end()), removeAt.end());
    for (qsizetype at : removeAt) {
        const qint64 s = order_[size_t(at)];
        if (s >= first)
            cache(s).visible = false;
    }
    std::sort(insert.begin(), insert.end(), [this](qint64 a, qint64 b) { return before(a, b); });

    // Runs of neighbouring removals, and the order without them.
    std::vector<std::pair<qsizetype, qsizetype>> removeRuns;
    for (qsizetype at : removeAt) {
        if (!removeRuns.empty() && removeRuns.back().second + 1 == at)
            removeRuns.back().second = at;
        else
            removeRuns.emplace_back(at, at);
    }
    std::vector<qint64> kept;
    kept.reserve(order_.size() - removeAt.size() + insert.size());
    {
        size_t r = 0;
        for (size_t i = 0; i < order_.size(); ++i) {
            if (r < removeAt.size() && qsizetype(i) == removeAt[r]) {
                ++r;
                continue;
            }
            kept.push_back(order_[i]);
        }
    }
    // Where each new row goes in the kept order; rows that go to one place form a run.
    std::vector<std::pair<qsizetype, std::pair<size_t, size_t>>> insertRuns;
    for (size_t i = 0; i < insert.size(); ++i) {
        const auto it = std::lower_bound(kept.begin(), kept.end(), insert[i],
                                         [this](qint64 a, qint64 b) { return before(a, b); });
        const qsizetype at = it - kept.begin();
        if (!insertRuns.empty() && insertRuns.back().first == at)
            insertRuns.back().second.second = i + 1;
        else
            insertRuns.push_back({at, {i, i + 1}});
    }
    for (qint64 s : insert)
        cache(s).visible = true;

    if (removeRuns.size() > kMaxRuns || insertRuns.size() > kMaxRuns) {
        beginResetModel();
        order_.clear();
        std::merge(kept.begin(), kept.end(), insert.begin(), insert.end(), std::back_inserter(order_),
                   [this](qint64 a, qint64 b) { return before(a, b); });
        endResetModel();
    } else {
        for (auto run = removeRuns.rbegin(); run != removeRuns.rend(); ++run) {
            beginRemoveRows(QModelIndex(), int(run->first), int(run->second));
            order_.erase(order_.begin() + run->first, order_.begin() + run->second + 1);
            endRemoveRows();
        }
        // Back to front, so that the places of the earlier runs still hold;
        // the kept order and order_ are now the same.
        for (auto run = insertRuns.rbegin(); run != insertRuns.rend(); ++run) {
            const auto [from, to] = run->second;
            beginInsertRows(QModelIndex(), int(run->first), int(run->first + qsizetype(to - from) - 1));
            order_.insert(order_.begin() + run->first, insert.begin() + qsizetype(from), insert.begin() + qsizetype(to));
            endInsertRows();
        }
        if (!touched.empty()) {
            qsizetype low = std::numeric_limits<qsizetype>::max();
            qsizetype high = -1;
            for (qint64 s : touched) {
                const qsizetype at = positionOf(s);
                low = std::min(low, at);
                high = std::max(high, at);
            }
            Q_EMIT dataChanged(index(int(low)), index(int(high)));
        }
    }
    updateWaterfall();
    Q_EMIT rowsUpdated();
}

void RequestTableModel::updateWaterfall()
{
    Waterfall w;
    w.now = clock_ ? clock_() : nowSeconds();
    double t0 = std::numeric_limits<double>::infinity();
    double t1 = -std::numeric_limits<double>::infinity();
    for (qint64 s : order_) {
        const RowCache& c = cache(s);
        t0 = std::min(t0, c.startSec);
        double endAt = c.startSec;
        if (c.durationMs)
            endAt = c.startSec + *c.durationMs / 1000.0;
        else if (!c.done)
            endAt = std::max(c.startSec, w.now);
        if (std::isfinite(endAt))
            t1 = std::max(t1, endAt);
    }
    w.t0 = std::isfinite(t0) ? t0 : w.now;
    w.t1 = std::isfinite(t1) ? t1 : w.now;
    const double span = w.t1 - w.t0;
    w.span = std::isfinite(span) ? std::max(span, 0.001) : 0.001;
    waterfall_ = w;
    Q_EMIT waterfallChanged();
}

} // namespace mirelto
