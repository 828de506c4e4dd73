/*
 * Drives the whole overview page: messages travel over test links into the store, a view built on
 * that store recomputes, and the tests read back its tiles, panels, charts and lists. Each
 * delivery comes with a condition on the store that shows the message has arrived, and
 * view.flush() then brings the page up to date before it is read. The cases are live traffic from
 * two devices, a saved session whose picture must not move with the clock, and extreme times and
 * addresses.
 */
#include "performance/views/OverviewCharts.h"
#include "performance/views/OverviewParts.h"
#include "performance/views/OverviewView.h"

#include "support/StoreLink.h"

#include <QBarSet>
#include <QDateTimeAxis>
#include <QFile>
#include <QLineSeries>
#include <QTimer>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct OverviewPage : test::StoreLink {
    // Starts request n on a host of its own and, unless end is null, finishes it with the JSON
    // fields in end. A null end leaves the request pending.
    void request(const QString& link, int n, qint64 ts, const char* end)
    {
        const QByteArray id = QByteArray::number(n);
        const qsizetype before = store->requests().size();
        // A start is recognised by the list growing, so the count has to be taken before the
        // message is sent.
        deliver(link, msg(R"({"t":"net.start","id":")" + id + R"(","method":"GET","url":"https://api)" + id
                          + R"(.shop.test/v1/items?page=1","ts":)" + QByteArray::number(ts) + R"(,"body":"é"})"),
                [&] { return store->requests().size() > before; });
        if (!end)
            return;
        deliver(link, msg(R"({"t":"net.end","id":")" + id + "\"," + end + "}"), [&] {
            // The store puts a prefix before the peer's id, so the match is on the ending. The
            // colon belongs to it: without it, id 1 would also match 11.
            for (const NetEntry& e : store->requests())
                if (e.id.endsWith(u':' + QString::fromLatin1(id)) && e.done)
                    return true;
            return false;
        });
    }
};

} // namespace

TEST_F(OverviewPage, PeerTrafficFillsTilesChartsAndLists)
{
    OverviewView view(*store);
    view.resize(1200, 900);
    view.show();
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_TRUE(view.ticker()->isActive());

    app("A", msg(R"({"t":"hello","app":"Shop","platform":"android","device":"one"})"));
    app("B", msg(R"({"t":"hello","app":"Admin","platform":"ios","device":"two"})"));
    // Thirty seconds back leaves room for starts up to t0 + 8000 without any of them lying in the
    // future.
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() - 30000;
    const char* ends[] = {
        R"("status":200,"ms":120,"size":1000)", R"("status":201,"ms":80,"size":3000)", R"("status":404,"ms":40,"size":10)",
        R"("status":500,"ms":900,"size":20)",  R"("status":0,"ms":5,"size":0)",      R"("status":204,"ms":60,"size":0)",
        R"("status":302,"ms":30,"size":0)",
    };
    // Even numbers go to A and odd ones to B, one second apart.
    for (int i = 0; i < 7; ++i)
        request(i % 2 ? "B" : "A", i, t0 + i * 1000, ends[i]);
    request("A", 7, t0 + 8000, nullptr);
    view.flush();

    ASSERT_FALSE(view.showsEmptyState());
    EXPECT_TRUE(view.headerText().startsWith(u"Live \u00B7 since ")) << view.headerText().toStdString();
    const auto& tiles = view.tiles();
    EXPECT_EQ(tiles[0]->value(), u"8");
    EXPECT_EQ(tiles[0]->subtitle(), u"1 in progress");
    // The failures are 404, 500 and status 0; the redirect 302 does not count. Three of seven
    // finished requests give 42%.
    EXPECT_EQ(tiles[2]->value(), u"3");
    EXPECT_EQ(tiles[2]->subtitle(), u"42% of finished");
    EXPECT_EQ(tiles[3]->value(), u"176 ms"); // (120+80+40+900+5+60+30) / 7 = 176.4
    EXPECT_EQ(tiles[4]->value(), u"2");
    EXPECT_EQ(tiles[4]->subtitle(), u"8 domains");
    EXPECT_EQ(view.statusPanel()->subtitle(), u"8 requests");
    EXPECT_EQ(view.requestsPanel()->subtitle(), u"Started per 2s");
    // Bodies count in both directions: A receives 1000 + 10 bytes and sends five bodies of 2, B
    // receives 3000 + 20 and sends three.
    EXPECT_EQ(view.apps()->ranks().front().name, u"Admin"); // 3,026 bytes against 1,020
    EXPECT_EQ(view.stats()->up, 16); // "é" is two bytes, eight times

    // The histogram holds every request, its bars sum to the buckets' counts.
    double bars = 0;
    for (int i = 0; i < 3; ++i)
        bars += view.requestsChart()->set(i)->sum();
    EXPECT_EQ(bars, 8);
    // The second legend entry is the failed count and must agree with the tile.
    EXPECT_EQ(view.requestsLegend()->items()[1].value, u"3");
    // The line has one point for each bucket, so buckets without traffic are drawn as well.
    EXPECT_EQ(view.bandwidthChart()->downLine()->count(), int(view.stats()->buckets.size()));

    // The pending one finishes: "all finished".
    const qsizetype before = store->requests().size();
    // An end adds no request, so arrival is judged by the last request being done while the count
    // stays the same.
    deliver("A", msg(R"({"t":"net.end","id":"7","status":200,"ms":10})"), [&] {
        return store->requests().size() == before && store->requests().back().done;
    });
    view.flush();
    EXPECT_EQ(view.tiles()[0]->subtitle(), u"all finished");

    view.hide();
    // The ticker runs just while the page is visible.
    EXPECT_FALSE(view.ticker()->isActive());

    // Devices out of scope leave the empty state, not zeros.
    store->follow(AppMode::web);
    view.flush();
    EXPECT_TRUE(view.showsEmptyState());
}

TEST_F(OverviewPage, ASessionShowsAFixedPictureEndingAtItsLastRequest)
{
    QFile file(QStringLiteral(MIRELTO_SOURCE_DIR "/tests/performance/fixtures/traffic.mirelto"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A true result would mean that loading failed.
    ASSERT_FALSE(store->loadSession(file.readAll(), QStringLiteral("traffic.mirelto")));
    OverviewView view(*store);
    view.resize(1200, 900);
    view.show();
    view.flush();
    ASSERT_FALSE(view.showsEmptyState());
    EXPECT_TRUE(view.headerText().startsWith(u"Session \u00B7 traffic.mirelto")) << view.headerText().toStdString();
    // Copied by value, so that the figures can be compared after the tick below has recomputed
    // them.
    const OverviewStats first = *view.stats();
    // The last request started at 1700000100000 and took 500 ms.
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(1700000100500LL, Qt::UTC);
    // The last bucket must contain the end: it starts no later than that moment, and its span
    // reaches past it.
    EXPECT_LE(first.buckets.back().start, end);
    EXPECT_GT(first.buckets.back().start.addSecs(qint64(first.bucket)), end);
    // An hour on the clock must change nothing, because a session is measured from its last
    // request and not from now.
    view.tick(QDateTime::currentDateTimeUtc().addSecs(3600));
    const OverviewStats later = *view.stats();
    EXPECT_EQ(later.buckets, first.buckets);
    EXPECT_EQ(later.requests, first.requests);
    EXPECT_EQ(view.tiles()[2]->subtitle(), u"50% of finished");
}

TEST_F(OverviewPage, AbsurdInputNeitherCrashesNorReachesTheCharts)
{
    app("A", msg(R"({"t":"hello","app":"Shop","platform":"android","device":"one"})"));
    OverviewView view(*store);
    view.resize(1200, 900);
    view.show();
    const QByteArray longURL = "https://big.test/" + QByteArray(1024 * 1024, 'u');
    const std::pair<QByteArray, QByteArray> starts[] = {
        {"946728000000000", "https://year30000.test/"}, // year 30000
        {"-86400000", "https://before1970.test/"},
        {"1e308", "https://far.test/"},
        {"1700000000000", longURL},
        {"1700000000000", "::not a url::"},
    };
    int n = 0;
    for (const auto& [ts, url] : starts) {
        const QByteArray id = QByteArray::number(n++);
        const qsizetype before = store->requests().size();
        deliver("A", msg(R"({"t":"net.start","id":")" + id + R"(","url":")" + url + R"(","ts":)" + ts + "}"),
                [&] { return store->requests().size() > before; });
        // n has already been raised here, so the first request ends with status -5, the next with
        // 0, and so on in turn.
        deliver("A", msg(R"({"t":"net.end","id":")" + id + R"(","status":)" + (n % 2 ? "-5" : "0") + R"(,"ms":3})"),
                [&] { return store->requests().back().done; });
    }
    view.flush();
    ASSERT_FALSE(view.showsEmptyState());
    // A strange time or address does not remove a request from the count.
    EXPECT_EQ(view.stats()->requests, 5);
    // The start times span thousands of years, so the number of buckets must stay bounded whatever
    // the range.
    EXPECT_LE(int(view.stats()->buckets.size()), OverviewStats::maxBuckets);
    for (QLineSeries* line : {view.bandwidthChart()->downLine(), view.bandwidthChart()->upLine()})
        for (const QPointF& p : line->points())
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
    view.tick(QDateTime::currentDateTimeUtc());
}
