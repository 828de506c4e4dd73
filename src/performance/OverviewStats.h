#pragma once

#include "store/EventRecords.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace mirelto {

// One time slot of the traffic histogram.
struct OverviewBucket {
    QDateTime start;
    qint64 success = 0;
    qint64 errors = 0;
    qint64 pending = 0;
    double down = 0;
    double up = 0;

    bool operator==(const OverviewBucket&) const = default;
};

// One app or domain of a top list.
struct OverviewRank {
    QString name;
    double bytes = 0;
    qint64 count = 0;

    bool operator==(const OverviewRank&) const = default;
};

// What the overview reads of each entry's texts (its byte counts and its
// domain), kept between computations so that a recompute does not scan
// megabyte bodies again. An entry is read afresh when its id, its size or
// any of the texts it was read from changed; the answers are the same as
// without the cache.
class OverviewCache {
public:
    struct Sizes {
        double up = 0;
        double down = 0;
        QString domain;
    };

    const Sizes& of(const NetEntry& entry);
    // Forgets the entries not asked for since the last sweep.
    void sweep();
    qsizetype size() const { return slots_.size(); }
    // Entries read afresh since the cache was made.
    qint64 reads() const { return reads_; }

private:
    struct Slot {
        // Held, so that the same data pointer means the same text.
        QString url;
        QString requestBody;
        QString responseBody;
        std::optional<qint64> size;
        Sizes sizes;
        bool used = false;
    };
    QHash<QString, Slot> slots_;
    qint64 reads_ = 0;
};

// The traffic overview of a list of captured requests: totals, a histogram
// whose slot size follows the span of the traffic, status classes, the apps
// and domains that moved the most data and the slowest finished requests.
// A pure function of its three inputs.
struct OverviewStats {
    qint64 requests = 0;
    qint64 pending = 0;
    qint64 errors = 0;
    double up = 0;
    double down = 0;
    std::optional<double> avgMs;
    qint64 finished = 0;
    // Seconds per slot of `buckets`.
    double bucket = 2;
    std::vector<OverviewBucket> buckets;
    // (status class, count), in the order of `statusClasses`, classes that occur.
    std::vector<std::pair<QString, qint64>> statuses;
    std::vector<OverviewRank> apps;
    std::vector<OverviewRank> domains;
    qint64 appCount = 0;
    qint64 domainCount = 0;
    std::vector<NetEntry> slowest;
    std::optional<QDateTime> started;

    static constexpr int maxBuckets = 400;
    static constexpr int topCount = 6;
    static const QStringList& statusClasses();

    // `entries` in the caller's order; `devices` name the app of each entry;
    // `now` is the right end of the histogram.
    OverviewStats(const std::vector<NetEntry>& entries, const std::vector<Device>& devices, const QDateTime& now);
    // The same over entries held elsewhere, reading their sizes through
    // `cache` when one is given (it may be null).
    OverviewStats(const std::vector<const NetEntry*>& entries, const std::vector<Device>& devices, const QDateTime& now,
                  OverviewCache* cache);

    // The slot size for a span of traffic in seconds.
    static double pickBucket(double span);
    // "2xx", "3xx", "4xx", "5xx", "failed" or "pending".
    static QString statusKey(const NetEntry& entry);
    // The byte length of a text's UTF-8 form, counted without making it.
    static qint64 utf8Length(QStringView text);
    // The host of a URL, or the whole text when it has none.
    static QString domainOf(const QString& url);
    static OverviewCache::Sizes sizesOf(const NetEntry& entry);
};

} // namespace mirelto
