/*
 * Condenses a list of network entries into the figures of an overview: totals, a time grid of
 * buckets, ranked apps and domains, status counts and the slowest requests. The constructor does
 * the work: one pass finds the earliest start, which fixes the grid, and a second adds each entry
 * to the totals, its bucket and the rank tables. Sizes and domains can come from an OverviewCache
 * that outlives the object, so a recompute measures just the entries whose texts changed. The
 * cache is swept after the second pass, which drops entries no longer present.
 */
#include "performance/OverviewStats.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

double seconds(const QDateTime& t)
{
    return double(t.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime fromSeconds(double s)
{
    // Clamped first: converting a double beyond the 64-bit range is undefined.
    const double ms = std::clamp(std::round(s * 1000.0), -9.2e18, 9.2e18);
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

// A table of ranks that keeps the order in which names first came.
struct RankTable {
    // Maps a name to its position in ranks. Positions stay valid because ranks grows at the end
    // and is not reordered; top() sorts a copy.
    QHash<QString, qsizetype> index;
    std::vector<OverviewRank> ranks;

    void add(const QString& name, double bytes)
    {
        auto it = index.constFind(name);
        if (it == index.constEnd()) {
            it = index.insert(name, qsizetype(ranks.size()));
            ranks.push_back({name, 0, 0});
        }
        OverviewRank& rank = ranks[size_t(*it)];
        rank.bytes += bytes;
        rank.count += 1;
    }

    std::vector<OverviewRank> top() const
    {
        std::vector<OverviewRank> sorted = ranks;
        std::stable_sort(sorted.begin(), sorted.end(), [](const OverviewRank& a, const OverviewRank& b) {
            if (a.bytes != b.bytes)
                return a.bytes > b.bytes;
            if (a.count != b.count)
                return a.count > b.count;
            // A full tie goes by name, so every recompute lists it alike.
            return a.name < b.name;
        });
        if (sorted.size() > size_t(OverviewStats::topCount))
            sorted.resize(size_t(OverviewStats::topCount));
        return sorted;
    }
};


} // namespace

const QStringList& OverviewStats::statusClasses()
{
    // statusKey() picks from this list by position and the constructor reports the classes in this
    // order, so a change here must be matched there.
    static const QStringList classes = {QStringLiteral("2xx"), QStringLiteral("3xx"), QStringLiteral("4xx"),
                                        QStringLiteral("5xx"), QStringLiteral("failed"), QStringLiteral("pending")};
    return classes;
}

// Takes the smallest size that cuts the span into at most 40 parts. For 100 s, a size of 2 would
// make 50 parts, so the result is 5 with 20 parts. Spans beyond 40 hours stay at one hour and make
// more parts.
double OverviewStats::pickBucket(double span)
{
    static constexpr double sizes[] = {2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    for (double s : sizes) {
        if (span / s <= 40)
            return s;
    }
    return 3600;
}

// The order of the tests decides: an unfinished entry is pending whatever else it holds, and an
// error outranks a status code. A finished entry without a positive status counts as failed.
QString OverviewStats::statusKey(const NetEntry& entry)
{
    const QStringList& c = statusClasses();
    if (!entry.done)
        return c[5];
    if (entry.error)
        return c[4];
    if (!entry.status || *entry.status <= 0)
        return c[4];
    if (*entry.status >= 500)
        return c[3];
    if (*entry.status >= 400)
        return c[2];
    if (*entry.status >= 300)
        return c[1];
    return c[0];
}

// A text that is not a strictly valid URL with a host stands for itself, so such entries still get
// a rank of their own.
QString OverviewStats::domainOf(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.host().isEmpty())
        return parsed.host();
    return url;
}

// The recorded size wins for the download, and the length of the body text is used when there is
// none. The upload is measured from the request body.
OverviewCache::Sizes OverviewStats::sizesOf(const NetEntry& e)
{
    return {double(utf8Length(e.requestBody)), e.size ? double(*e.size) : double(utf8Length(e.responseBody)),
            domainOf(e.url)};
}

namespace {

// Compares the buffer address and length, not the characters, so the cost does not grow with the
// body. This works because the cache holds its own QString: the shared buffer stays alive, so its
// address cannot be reused, and a change to the entry's string detaches it. Equal text in another
// buffer just causes a needless re-read.
bool same(const QString& held, const QString& now)
{
    return held.constData() == now.constData() && held.size() == now.size();
}

} // namespace

// Marks the slot as used and measures again if one of the inputs of sizesOf() differs. The
// reference points into the slot table, so read it before sweep(), which may erase the slot.
const OverviewCache::Sizes& OverviewCache::of(const NetEntry& e)
{
    Slot& slot = slots_[e.id];
    slot.used = true;
    if (slot.sizes.domain.isNull() || !same(slot.url, e.url) || !same(slot.requestBody, e.requestBody)
        || !same(slot.responseBody, e.responseBody) || slot.size != e.size) {
        slot.url = e.url;
        slot.requestBody = e.requestBody;
        slot.responseBody = e.responseBody;
        slot.size = e.size;
        slot.sizes = OverviewStats::sizesOf(e);
        // An empty URL is its own domain: keep it apart from "never read".
        if (slot.sizes.domain.isNull())
            slot.sizes.domain = QStringLiteral("");
        ++reads_;
    }
    return slot.sizes;
}

// Drops the slots not asked for since the last sweep and clears the mark on the rest. It must run
// after a complete pass, or entries not yet visited would lose their slots.
void OverviewCache::sweep()
{
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (!it->used) {
            it = slots_.erase(it);
        } else {
            it->used = false;
            ++it;
        }
    }
}

// Counts the bytes without building the encoded text: "a" takes 1, "é" 2, "€" 3 and an emoji
// stored as a surrogate pair 4. The pair is two units, so the loop steps over the second one.
qint64 OverviewStats::utf8Length(QStringView text)
{
    qint64 n = 0;
    const qsizetype size = text.size();
    const QChar* data = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c < 0x80) {
            n += 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1].unicode())) {
            n += 4;
            ++i;
        } else {
            // Other code points, and lone surrogates written as U+FFFD.
            n += 3;
        }
    }
    return n;
}

namespace {

// The pointers refer to the caller's elements and hold as long as that vector is neither resized
// nor destroyed.
std::vector<const NetEntry*> pointers(const std::vector<NetEntry>& entries)
{
    std::vector<const NetEntry*> out;
    out.reserve(entries.size());
    for (const NetEntry& e : entries)
        out.push_back(&e);
    return out;
}

} // namespace

OverviewStats::OverviewStats(const std::vector<NetEntry>& entries, const std::vector<Device>& devices,
                             const QDateTime& now)
    : OverviewStats(pointers(entries), devices, now, nullptr)
{
}

OverviewStats::OverviewStats(const std::vector<const NetEntry*>& entries, const std::vector<Device>& devices,
                             const QDateTime& now, OverviewCache* cache)
{
    requests = qint64(entries.size());
    for (const NetEntry* e : entries) {
        // The entries need not be sorted by time, so the earliest start is searched for. With no
        // entries started stays unset and the grid begins at now.
        if (!started || e->started < *started)
            started = e->started;
    }
    const double nowS = seconds(now);
    const double first = started ? seconds(*started) : nowS;
    // The lower bound covers an empty list and starts later than now; a span of 1 s gives the
    // smallest bucket, 2 s.
    bucket = pickBucket(std::max(nowS - first, 1.0));

    // The grid in doubles, clamped before any conversion to an integer.
    const double origin = std::floor(first / bucket) * bucket;
    // With first at 1003 s, now at 1103 s and a bucket of 5, origin is 1000 and slots is 20. One
    // more slot is needed for the one that contains now, hence n + 1 below. If that exceeds
    // maxBuckets, firstIndex skips the oldest slots so that the grid still ends at now.
    const double slots = std::trunc((nowS - origin) / bucket);
    const qint64 n = std::isfinite(slots) ? qint64(std::clamp(slots, -1e15, 1e15)) : 0;
    const qint64 count = std::clamp<qint64>(n + 1, 1, maxBuckets);
    const qint64 firstIndex = std::max<qint64>(n + 1 - count, 0);
    buckets.resize(size_t(count));
    for (qint64 i = 0; i < count; ++i)
        buckets[size_t(i)].start = fromSeconds(origin + double(firstIndex + i) * bucket);

    QHash<QUuid, QString> appOf;
    for (const Device& d : devices) {
        // The first device with an id gives the app name; later duplicates are ignored.
        if (!appOf.contains(d.id))
            appOf.insert(d.id, d.app);
    }
    RankTable appTable;
    RankTable domainTable;
    std::vector<qint64> classCounts(size_t(statusClasses().size()), 0);
    double durationSum = 0;
    qint64 durations = 0;
    std::vector<const NetEntry*> fast;

    for (const NetEntry* entry : entries) {
        const NetEntry& e = *entry;
        OverviewCache::Sizes read;
        // Without a cache the result is stored in read, which the reference then names; with one,
        // the entry's slot is used directly.
        const OverviewCache::Sizes& sizes = cache ? cache->of(e) : (read = sizesOf(e));
        const double upload = sizes.up;
        const double download = sizes.down;
        up += upload;
        down += download;
        if (e.error || (e.status && (*e.status >= 400 || *e.status == 0)))
            ++errors;
        if (e.done) {
            if (!e.error && e.durationMs) {
                durationSum += *e.durationMs;
                ++durations;
                fast.push_back(&e);
            }
        } else {
            ++pending;
        }
        // Outside the grid (NaN included) an entry lands in no slot.
        const double index = std::trunc((seconds(e.started) - origin) / bucket) - double(firstIndex);
        // An entry older than the first slot kept is missing from the buckets but still counts in
        // the totals, ranks and statuses.
        if (index >= 0 && index < double(count)) {
            OverviewBucket& b = buckets[size_t(index)];
            if (!e.done)
                ++b.pending;
            else if (!e.error && (!e.status || (*e.status < 400 && *e.status != 0)))
                ++b.success;
            else
                ++b.errors;
            b.up += upload;
            b.down += download;
        }
        appTable.add(appOf.value(e.device, QStringLiteral("?")), upload + download);
        domainTable.add(sizes.domain, upload + download);
        // indexOf finds a match because statusKey() returns members of this same list.
        ++classCounts[size_t(statusClasses().indexOf(statusKey(e)))];
    }
    if (cache)
        cache->sweep();

    finished = requests - pending;
    // Without a finished, error-free entry that has a duration there is nothing to average, and
    // avgMs keeps its initial value.
    if (durations > 0)
        avgMs = durationSum / double(durations);
    for (qsizetype i = 0; i < statusClasses().size(); ++i) {
        if (classCounts[size_t(i)] > 0)
            statuses.emplace_back(statusClasses()[i], classCounts[size_t(i)]);
    }
    apps = appTable.top();
    // Counts all names seen, while the list above it is cut to topCount.
    appCount = qint64(appTable.ranks.size());
    domains = domainTable.top();
    domainCount = qint64(domainTable.ranks.size());
    // Entries get into fast with a duration set, so the dereference holds. Equal durations keep
    // the order of the input.
    std::stable_sort(fast.begin(), fast.end(),
                     [](const NetEntry* a, const NetEntry* b) { return *a->durationMs > *b->durationMs; });
    for (size_t i = 0; i < fast.size() && i < size_t(topCount); ++i)
        slowest.push_back(*fast[i]);
}

} // namespace mirelto
