/*
 * Checks the figures that OverviewStats derives from requests, devices and a given current time:
 * totals, time slots, status classes and rankings. The constructor does the whole computation and
 * the tests read its fields. Requests come from entry(), which places them relative to one fixed
 * time, so the expected slots do not depend on the clock. The cache test computes everything
 * twice, with and without an OverviewCache, and requires equal results while counting how many
 * entries were read.
 */
#include "performance/OverviewStats.h"

#include <gtest/gtest.h>

#include <limits>

using namespace mirelto;

namespace {

// An odd second on purpose: slots of 2 s start at even seconds, so rounding down to 1700000000 is
// visible.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000001, Qt::UTC);

// Positive seconds lie in the past and negative ones in the future. Device, size and bodies stay
// unset, so a test sets those it counts.
NetEntry entry(double secondsBeforeNow, bool done, std::optional<qint64> status = std::nullopt,
               std::optional<double> ms = std::nullopt)
{
    NetEntry e;
    e.id = QUuid::createUuid().toString();
    e.url = QStringLiteral("https://api.test/x");
    e.started = now.addMSecs(qint64(-secondsBeforeNow * 1000));
    e.done = done;
    e.status = status;
    e.durationMs = ms;
    return e;
}

TEST(OverviewStats, AnEmptyListGivesOneEmptyBucketAtNow)
{
    const OverviewStats s({}, {}, now);
    EXPECT_EQ(s.requests, 0);
    EXPECT_EQ(s.finished, 0);
    EXPECT_EQ(s.appCount, 0);
    EXPECT_FALSE(s.avgMs);
    EXPECT_FALSE(s.started);
    // Without requests the span is zero and the narrowest width is used.
    EXPECT_EQ(s.bucket, 2);
    ASSERT_EQ(s.buckets.size(), 1u);
    EXPECT_EQ(s.buckets[0].start, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_TRUE(s.statuses.empty() && s.apps.empty() && s.domains.empty() && s.slowest.empty());
}

TEST(OverviewStats, PicksTheBucketFromTheSpan)
{
    // Each width that is tested at its limit serves spans of up to 40 slots: 80 s / 2 s, 200 / 5,
    // 72000 / 1800. One step beyond takes a wider slot, and 3600 s is the widest however long the
    // span.
    const std::pair<double, double> cases[] = {{0.5, 2}, {80, 2}, {80.5, 5}, {200, 5}, {1200, 30}, {4800, 120},
                                               {72000, 1800}, {72001, 3600}, {1e9, 3600}};
    for (const auto& [span, bucket] : cases)
        EXPECT_EQ(OverviewStats::pickBucket(span), bucket) << span;

    // 60 s in slots of 2 s are 30 steps, plus one because the slots at both ends count.
    EXPECT_EQ(OverviewStats({entry(60, true)}, {}, now).buckets.size(), 31u);

    // Twenty days: the last 400 hourly slots; older requests count in the totals only.
    const OverviewStats wide({entry(20 * 86400, true, 200, 5), entry(10, true, 200, 9)}, {}, now);
    EXPECT_EQ(wide.bucket, 3600);
    ASSERT_EQ(wide.buckets.size(), 400u);
    EXPECT_LE(wide.buckets.back().start, now);
    EXPECT_GT(wide.buckets.back().start.addSecs(3600), now);
    qint64 inSlots = 0;
    for (const OverviewBucket& b : wide.buckets)
        inSlots += b.success;
    EXPECT_EQ(inSlots, 1);
    EXPECT_EQ(wide.requests, 2);
    // The slowest list takes both requests, whether or not a slot holds them.
    EXPECT_EQ(wide.slowest.size(), 2u);

    // A clock far ahead lands in no slot and breaks nothing.
    const OverviewStats ahead({entry(-1e12, true, 200)}, {}, now);
    EXPECT_EQ(ahead.requests, 1);
}

TEST(OverviewStats, ClassesErrorsAndSlotsFollowTheirRules)
{
    struct Case {
        const char* name;
        NetEntry e;
        const char* key;
        bool error;
        // success, errors or pending in the slot
        int slot;
        bool inAverage;
    };
    // Takes the entry by value, so the error is set on a copy that goes into the table.
    auto withError = [](NetEntry e) {
        e.error = QStringLiteral("offline");
        return e;
    };
    // Class, error and average are decided separately. Status 0 counts as an error, while a
    // missing or negative one is classed "failed" but lands in the success slot. An error text
    // makes the request an error and keeps it out of the average even with a duration. A pending
    // request stays in the pending slot whatever its error says.
    const Case cases[] = {
        {"204", entry(1, true, 204, 5), "2xx", false, 0, true},
        {"101", entry(1, true, 101, 5), "2xx", false, 0, true},
        {"404", entry(1, true, 404, 5), "4xx", true, 1, true},
        {"0", entry(1, true, 0, 5), "failed", true, 1, true},
        {"no status", entry(1, true, std::nullopt, 5), "failed", false, 0, true},
        {"negative", entry(1, true, -3, 5), "failed", false, 0, true},
        {"pending with error", withError(entry(1, false)), "pending", true, 2, false},
        {"error with duration", withError(entry(1, true, std::nullopt, 5)), "failed", true, 1, false},
        {"302", entry(1, true, 302, 5), "3xx", false, 0, true},
        {"503", entry(1, true, 503, 5), "5xx", true, 1, true},
    };
    for (const Case& c : cases) {
        const OverviewStats s({c.e}, {}, now);
        ASSERT_EQ(s.statuses.size(), 1u) << c.name;
        EXPECT_EQ(s.statuses[0].first, QString::fromLatin1(c.key)) << c.name;
        EXPECT_EQ(s.errors, c.error ? 1 : 0) << c.name;
        // One second before now is 1700000000, the start of the last slot, so the request is
        // always there.
        const OverviewBucket& b = s.buckets.back();
        EXPECT_EQ(std::vector<qint64>({b.success, b.errors, b.pending})[size_t(c.slot)], 1) << c.name;
        EXPECT_EQ(s.avgMs.has_value(), c.inAverage) << c.name;
        EXPECT_EQ(s.slowest.size(), c.inAverage ? 1u : 0u) << c.name;
    }
}

TEST(OverviewStats, CountsBytesAndRanksAppsAndDomains)
{
    std::vector<Device> devices(8);
    std::vector<NetEntry> entries;
    for (int i = 0; i < 8; ++i) {
        devices[size_t(i)].id = QUuid::createUuid();
        // The eighth device repeats App0 and the eighth URL repeats h0, so both sum two requests:
        // 10 + 80 = 90 bytes. Grouping apps goes by name, not by device id.
        devices[size_t(i)].app = i == 7 ? QStringLiteral("App0") : QStringLiteral("App%1").arg(i);
        NetEntry e = entry(1, true, 200, double(i));
        e.device = devices[size_t(i)].id;
        // The port must not show in the domain, which is expected as "h0.test".
        e.url = QStringLiteral("https://h%1.test:8443/p").arg(i % 7);
        e.size = (i + 1) * 10;
        entries.push_back(e);
    }
    NetEntry unknown = entry(1, true, 200, 3);
    unknown.url = QStringLiteral("/bare/path");
    // Has no host and no known device, so it gets groups of its own: an eighth domain beside h0 to
    // h6, and the app "?".
    unknown.requestBody = QStringLiteral("é");
    unknown.responseBody = QStringLiteral("not counted");
    // A size of 0 is a known size, so the response body is not measured in its place. Down stays
    // at 10 + 20 + ... + 80 = 360, and up is the 2 bytes of "é" in UTF-8.
    unknown.size = 0;
    entries.push_back(unknown);

    const OverviewStats s(entries, devices, now);
    EXPECT_EQ(s.up, 2);
    EXPECT_EQ(s.down, 360);
    EXPECT_EQ(s.appCount, 8); // App0..App6 and "?"
    // The list is cut to the first six while appCount still tells all eight.
    ASSERT_EQ(s.apps.size(), 6u);
    EXPECT_EQ(s.apps[0].name, u"App0");
    EXPECT_EQ(s.apps[0].bytes, 90);
    EXPECT_EQ(s.apps[0].count, 2);
    EXPECT_EQ(s.domainCount, 8);
    EXPECT_EQ(s.domains[0].name, u"h0.test");
    EXPECT_EQ(s.domains[0].bytes, 90);
    ASSERT_EQ(s.slowest.size(), 6u);
    // The six durations kept are 7, 6, 5, 4, 3 and 3; the two equal ones end up at places 4 and 5.
    EXPECT_EQ(s.slowest[0].durationMs, 7);
    // Equal durations keep their input order.
    EXPECT_EQ(s.slowest[4].id, entries[3].id);
    EXPECT_EQ(s.slowest[5].id, unknown.id);
    EXPECT_EQ(*s.avgMs, (0 + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 3) / 9.0);

    // Equal bytes: more requests first.
    NetEntry a = entry(1, true, 200);
    a.url = QStringLiteral("https://one.test/");
    a.size = 10;
    // Copied after size and URL are set. Two requests of 5 bytes equal the one of 10, so the count
    // has to decide.
    NetEntry b1 = a, b2 = a;
    b1.url = b2.url = QStringLiteral("https://two.test/");
    b1.size = b2.size = 5;
    const OverviewStats tie({a, b1, b2}, {}, now);
    EXPECT_EQ(tie.domains[0].name, u"two.test");
    EXPECT_EQ(tie.apps.size(), 1u);
    EXPECT_EQ(tie.apps[0].name, u"?");
}

TEST(OverviewStats, FullTiesGoByNameAndAbsurdTimesStayOutOfTheGrid)
{
    std::vector<NetEntry> entries;
    // Given out of order, with equal bytes and counts, so only sorting by name can put a.test
    // first.
    for (const char* host : {"c.test", "a.test", "b.test"}) {
        NetEntry e = entry(1, true, 200);
        e.url = QStringLiteral("https://%1/").arg(QString::fromLatin1(host));
        e.size = 7;
        entries.push_back(e);
    }
    const OverviewStats tie(entries, {}, now);
    ASSERT_EQ(tie.domains.size(), 3u);
    EXPECT_EQ(tie.domains[0].name, u"a.test");
    EXPECT_EQ(tie.domains[2].name, u"c.test");

    // Times far ahead, before 1970, and near both ends of the 64-bit range, where careless
    // arithmetic on the span could overflow or ask for an enormous grid.
    const qint64 farMs[] = {946728000000000LL, -86400000LL, std::numeric_limits<qint64>::max() / 2,
                            std::numeric_limits<qint64>::min() / 2};
    for (const qint64 ms : farMs) {
        NetEntry far = entry(1, true, 200, 5);
        far.started = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        const OverviewStats s({far, entry(1, true, 200, 5)}, {}, now);
        EXPECT_EQ(s.requests, 2) << ms;
        ASSERT_FALSE(s.buckets.empty()) << ms;
        EXPECT_LE(s.buckets.size(), size_t(OverviewStats::maxBuckets)) << ms;
        qint64 inSlots = 0;
        for (const OverviewBucket& b : s.buckets)
            inSlots += b.success + b.errors + b.pending;
        // The grid ends with the slot that holds now, so only the recent one is in it.
        EXPECT_EQ(inSlots, 1) << ms;
        EXPECT_LE(s.buckets.back().start, now) << ms;
    }
}

TEST(OverviewStats, TheCacheGivesTheSameFiguresAndReadsOnlyWhatChanged)
{
    std::vector<Device> devices(1);
    devices[0].id = QUuid::createUuid();
    devices[0].app = QStringLiteral("Shop");
    std::vector<NetEntry> entries;
    for (int i = 0; i < 5; ++i) {
        NetEntry e = entry(i, i != 4, 200, 10.0 * i);
        // Ids are fixed so that an entry keeps its identity while its contents change below.
        e.id = QStringLiteral("d:%1").arg(i);
        e.device = devices[0].id;
        e.url = QStringLiteral("https://h%1.test/p").arg(i % 2);
        e.requestBody = QString(1000 * (i + 1), u'é');
        e.responseBody = QString(50, u'x');
        entries.push_back(e);
    }
    // Built anew for every run, because erasing from the vector moves the entries that remain.
    auto pointers = [&] {
        std::vector<const NetEntry*> out;
        for (const NetEntry& e : entries)
            out.push_back(&e);
        return out;
    };
    OverviewCache cache;
    // Only the second computation is given the cache, so reads() counts its work alone.
    const auto same = [&](const char* when) {
        const OverviewStats plain(entries, devices, now);
        const OverviewStats cached(pointers(), devices, now, &cache);
        EXPECT_EQ(cached.up, plain.up) << when;
        EXPECT_EQ(cached.down, plain.down) << when;
        EXPECT_EQ(cached.buckets, plain.buckets) << when;
        EXPECT_EQ(cached.domains, plain.domains) << when;
        EXPECT_EQ(cached.apps, plain.apps) << when;
    };
    same("first");
    EXPECT_EQ(cache.reads(), 5);
    same("again");
    EXPECT_EQ(cache.reads(), 5) << "nothing changed, nothing is read again";

    // The pending one ends with a size; another gets a new body of the same length.
    entries[4].done = true;
    entries[4].size = 123;
    entries[1].responseBody = QString(50, u'y');
    same("changed");
    // Two more reads on top of five: the entry that finished and the one whose body changed. The
    // second kept its length of 50, so comparing lengths would have missed it.
    EXPECT_EQ(cache.reads(), 7);

    // Entries that left the list leave the cache.
    entries.erase(entries.begin(), entries.begin() + 3);
    same("dropped");
    EXPECT_EQ(cache.size(), 2);
}

TEST(OverviewStats, Utf8LengthMatchesTheEncoding)
{
    // Covers characters of 1, 2, 3 and 4 bytes, the last being a surrogate pair in QString, and
    // the empty string.
    for (const QString& t : {QStringLiteral("abc"), QStringLiteral("é€😀"), QString()})
        EXPECT_EQ(OverviewStats::utf8Length(t), t.toUtf8().size()) << t.toStdString();
    // A lone surrogate is written as U+FFFD.
    EXPECT_EQ(OverviewStats::utf8Length(QString(QChar(0xD800))), 3);
}

} // namespace
