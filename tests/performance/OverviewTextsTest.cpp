/*
 * Checks the strings and numbers behind the overview page without building a widget. The first
 * test fixes the language to English, because the expected texts are literals, and feeds hand-made
 * OverviewStats to the tile, header and panel functions. The second covers the helpers for
 * percentages, whole numbers and addresses, and the moment at which a picture of the traffic ends.
 */
#include "performance/OverviewTexts.h"

#include "localisation/L10n.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mirelto;

namespace {

// Joins value and subtitle with a bar, so one list comparison checks both texts and the order of
// the tiles.
QStringList shown(const std::vector<OverviewTexts::Tile>& tiles)
{
    QStringList out;
    for (const OverviewTexts::Tile& t : tiles)
        out << t.value + u'|' + t.subtitle;
    return out;
}

} // namespace

TEST(OverviewTexts, TilesHeaderAndSubtitles)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    const OverviewStats none({}, {}, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(shown(OverviewTexts::tiles(none)),
              (QStringList {"0|all finished", "0 B|\u2191 0 B  \u2193 0 B", "0|No failed requests",
                            "\u2014|No finished requests", "0|0 domains"}));
    EXPECT_EQ(OverviewTexts::header(none, std::nullopt), u"Live");
    EXPECT_EQ(OverviewTexts::header(none, SessionInfo {QStringLiteral("a.mirelto"), {}}), u"Session \u00B7 a.mirelto");

    OverviewStats s = none;
    s.requests = 9;
    s.pending = 2;
    s.finished = 7;
    s.errors = 3;
    s.avgMs = 123.9;
    s.up = 1536.7;
    s.down = 100;
    s.appCount = 1;
    s.domainCount = 4;
    // Percentages and milliseconds are cut, not rounded: 3 of 7 is 42.86 and gives 42, and 123.9
    // gives 123. The bandwidth value adds both directions, 1636.7 bytes or 1.6 KB.
    EXPECT_EQ(shown(OverviewTexts::tiles(s)),
              (QStringList {"9|2 in progress", "1.6 KB|\u2191 1.5 KB  \u2193 100 B", "3|42% of finished",
                            "123 ms|7 finished", "1|4 domains"}));
    // Errors without a finished request divide by one.
    s.finished = 0;
    EXPECT_EQ(OverviewTexts::tiles(s)[2].subtitle, u"300% of finished");

    EXPECT_EQ(OverviewTexts::requestsSubtitle(300), u"Started per 300s");
    EXPECT_EQ(OverviewTexts::bandwidthSubtitle(2), u"Bytes per 2s");
    EXPECT_EQ(OverviewTexts::statusSubtitle(s), u"9 requests");
    EXPECT_EQ(OverviewTexts::rankDetail({QStringLiteral("x"), 40, 12}, 100), u"12 req \u00B7 40%");
}

TEST(OverviewTexts, SharesPathsAndTimesStayFinite)
{
    EXPECT_EQ(OverviewTexts::percent(300, 7), 4285);
    EXPECT_EQ(OverviewTexts::percent(3, 7), 42);
    EXPECT_EQ(OverviewTexts::percent(5, 0), 500);
    EXPECT_EQ(OverviewTexts::percent(NAN, 1), 0);
    // A divisor below one counts as one, so this stays a finite 1e302 and is capped at 1e15. In
    // the next case the factor of 100 itself overflows to infinity, which gives 0.
    EXPECT_EQ(OverviewTexts::percent(1e300, 1e-300), 1000000000000000);
    EXPECT_EQ(OverviewTexts::percent(1e308, 1), 0) << "an overflow is no figure";
    // The cap lies just below the largest qint64, about 9.22e18, because converting a larger
    // double is undefined.
    EXPECT_EQ(OverviewTexts::whole(1e308), qint64(9.2e18));
    EXPECT_EQ(OverviewTexts::whole(-INFINITY), 0);

    struct Case {
        const char* url;
        const char* path;
        const char* host;
    };
    const Case cases[] = {
        {"https://api.test:8443/v1/items?x=1", "/v1/items", "api.test"},
        {"https://api.test", "/", "api.test"},
        {"/bare/path", "/bare/path", ""},
        {"http://[::1", "/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverviewTexts::pathOf(QString::fromLatin1(c.url)), QString::fromLatin1(c.path)) << c.url;
        EXPECT_EQ(OverviewTexts::hostOf(QString::fromLatin1(c.url)), QString::fromLatin1(c.host)) << c.url;
    }

    // A session ends with its last request's end; live traffic with now.
    NetEntry a;
    a.started = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    a.durationMs = 500;
    NetEntry b;
    b.started = QDateTime::fromMSecsSinceEpoch(1200, Qt::UTC);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(99999, Qt::UTC);
    // The latest end counts, not the latest start: a ends at 1000 + 500 = 1500, after b started at
    // 1200.
    EXPECT_EQ(OverviewTexts::reference({&a, &b}, true, now).toMSecsSinceEpoch(), 1500);
    EXPECT_EQ(OverviewTexts::reference({&a, &b}, false, now), now);
    EXPECT_EQ(OverviewTexts::reference({}, true, now), now);
    a.durationMs = INFINITY;
    // An infinite duration gives no usable end for a, so b's 1200 is the latest moment left.
    EXPECT_EQ(OverviewTexts::reference({&a, &b}, true, now).toMSecsSinceEpoch(), 1200);
}
