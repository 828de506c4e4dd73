/*
 * Checks the data side of the performance and web vitals pages without a widget: samples go in,
 * and chart points, tile texts, ratings and positions come out. Small builders turn seconds and a
 * few values into samples and leave the other fields at their defaults, so a test sets just what
 * it is about. The series tests cover what a chart makes of its points, from names and readout to
 * axis and thinned lines. The model tests cover which tiles and charts a set of samples earns, and
 * the last test covers the vitals scale.
 */
#include "performance/MetricSeries.h"
#include "performance/PerformanceModel.h"
#include "performance/VitalsModel.h"

#include "localisation/L10n.h"
#include "store/PushSamples.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mirelto;

namespace {

// Test times are small numbers of seconds since the epoch, in UTC so that the local time zone
// plays no part. Fractions survive down to the millisecond.
QDateTime at(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC);
}

MetricPoint point(double seconds, double value, const char* series)
{
    return {at(seconds), value, QString::fromLatin1(series)};
}

// The heap is optional because its presence decides whether chart 5 appears.
PerfJS js(double seconds, double fps, double lag, std::optional<double> heap = std::nullopt)
{
    PerfJS s;
    s.date = at(seconds);
    s.jsFps = fps;
    s.jsLag = lag;
    s.heapMB = heap;
    return s;
}

PerfNative native(double seconds, std::optional<double> uiFps, std::optional<double> maxFps = std::nullopt)
{
    PerfNative s;
    s.date = at(seconds);
    s.uiFps = uiFps;
    s.maxFps = maxFps;
    return s;
}

// Reduces the charts to their numbers in row order, so one comparison shows both which charts are
// present and how they are sorted.
std::vector<int> numbers(const std::vector<PerfChart>& charts)
{
    std::vector<int> out;
    for (const PerfChart& c : charts)
        out.push_back(c.number);
    return out;
}

} // namespace

TEST(MetricSeries, DisplayedSeriesAxisAndReadout)
{
    const std::vector<MetricPoint> two {point(1, 50, "JS"), point(1, 59, "UI"), point(2, 58, "JS"), point(2, 60, "UI")};
    // Declared names set the order, and a declared name without points drops out. With no declared
    // names, those found in the points are used in alphabetical order.
    EXPECT_EQ(MetricSeries::displayed(two, {"JS", "UI"}), (QStringList {"JS", "UI"}));
    EXPECT_EQ(MetricSeries::displayed({point(1, 1, "UI")}, {"JS", "UI"}), (QStringList {"UI"}));
    EXPECT_EQ(MetricSeries::displayed({point(1, 1, "b"), point(1, 1, "a"), point(2, 1, "b")}, {}),
              (QStringList {"a", "b"}));
    // Without a hover time the readout takes the newest value of each series, here those at second
    // 2. A lone series shows its value without its name.
    EXPECT_EQ(MetricSeries::readout(two, {"JS", "UI"}, "%.0f", std::nullopt), QStringLiteral("JS 58 \u00B7 UI 60"));
    EXPECT_EQ(MetricSeries::readout({point(1, 12.345, "CPU")}, {"CPU"}, "%.1f", std::nullopt), u"12.3");
    EXPECT_EQ(MetricSeries::readout({}, {}, "%.0f", at(5)), QString());
    // Halfway between two points: the earlier one.
    const std::vector<MetricPoint> line {point(10, 1, "A"), point(20, 2, "A")};
    EXPECT_EQ(MetricSeries::chosen(line, "A", at(15))->value, 1);
    EXPECT_EQ(MetricSeries::chosen(line, "A", at(19))->value, 2);
    EXPECT_TRUE(MetricSeries::readout(line, {"A"}, "%.0f", at(15)).endsWith(u"  1"));

    struct Case {
        std::vector<MetricPoint> points;
        double minTop;
        double top;
    };
    const Case cases[] = {
        {{point(1, 3, "A")}, 50, 50},
        {{point(1, 100, "A")}, 50, 115},
        {{point(1, 0, "A")}, 10, 10},
        {{}, 60, 60},
        {{point(1, NAN, "A"), point(2, INFINITY, "A"), point(3, 20, "A")}, 10, 23},
        {{point(1, 1e308, "A")}, 10, 1.15e308},
    };
    // The top is the largest finite value plus 15%, but not below minTop: 100 gives 115, 3 gives
    // the minimum of 50, and 20 beside NaN and infinity gives 23. Even 1e308 stays finite, since
    // 1.15e308 is under the double limit of about 1.8e308.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MetricSeries::top(c.points, c.minTop), c.top);
        EXPECT_TRUE(std::isfinite(MetricSeries::top(c.points, c.minTop)));
    }
    // Round axis marks: about four parts of the range, sane for any range.
    const std::pair<double, double> steps[] = {{115, 50}, {10, 5}, {60, 20}, {1, 0.5}, {0, 1}, {NAN, 1}, {1e308, 5e307}};
    // The raw step is rounded up to 1, 2 or 5 times a power of ten: 115 / 4 is 28.75 and becomes
    // 50, while 60 / 4 is 15 and becomes 20. A range of 0 or NaN gives 1, so the step stays
    // usable.
    for (const auto& [span, step] : steps)
        EXPECT_DOUBLE_EQ(MetricSeries::niceStep(span, 4), step) << span;
    EXPECT_EQ(MetricSeries::colourIndex(0), 0);
    EXPECT_EQ(MetricSeries::colourIndex(3), 1);
    // The id joins series name and seconds, so two series stay apart at the same moment, and the
    // half second must survive in the text.
    EXPECT_EQ(point(1700000000.5, 1, "JS").id(), u"JS1700000000.5");
}

TEST(MetricSeries, LinesLeaveOutOnlyPointsThatLieOnThem)
{
    using Line = QList<QPointF>;
    struct Case {
        const char* what;
        Line in;
        Line out;
    };
    const Case cases[] = {
        {"a plateau keeps its ends", {{0, 5}, {1, 5}, {2, 5}, {3, 5}}, {{0, 5}, {3, 5}}},
        {"a sawtooth keeps its corners", {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 1}, {5, 2}}, {{0, 0}, {2, 2}, {3, 0}, {5, 2}}},
        {"a spike stays", {{0, 0}, {1, 0}, {2, 9}, {3, 0}, {4, 0}}, {{0, 0}, {1, 0}, {2, 9}, {3, 0}, {4, 0}}},
        {"within the tolerance", {{0, 0}, {1, 0.0005}, {2, 0}}, {{0, 0}, {2, 0}}},
        {"beyond it", {{0, 0}, {1, 0.002}, {2, 0}}, {{0, 0}, {1, 0.002}, {2, 0}}},
        {"a repeated time stays", {{0, 0}, {1, 1}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}, {1, 1}, {2, 2}}},
        {"time going back stays", {{0, 0}, {2, 2}, {1, 1}, {3, 3}}, {{0, 0}, {2, 2}, {1, 1}, {3, 3}}},
        {"two points", {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
    };
    // With a tolerance of 0.001, the middle point 0.0005 off the line goes and the one 0.002 off
    // stays. Points whose time repeats or goes back stay even where they lie on the line, because
    // they have no place on a segment that runs forward in time.
    for (const Case& c : cases)
        EXPECT_EQ(MetricSeries::withoutCollinear(c.in, 0.001), c.out) << c.what;

    // A long mixed line: every point left out lies within the tolerance of
    // the kept segment over it, and the ends stay.
    Line in;
    // Blocks of 37 points alternate between two sawtooths. One climbs by 1 and restarts after 11
    // points; the other climbs by 2/3, because 7919 is 2 more than a multiple of 13. That gives
    // straight runs to thin and sharp corners to keep.
    for (int i = 0; i < 2000; ++i)
        in.append(QPointF(i, (i / 37) % 2 ? double(i % 11) : double((i * 7919) % 13) / 3));
    const Line out = MetricSeries::withoutCollinear(in, 0.01);
    // If nothing were left out, the distance check below would pass without proving anything.
    ASSERT_LT(out.size(), in.size());
    EXPECT_EQ(out.front(), in.front());
    EXPECT_EQ(out.back(), in.back());
    qsizetype seg = 0;
    for (const QPointF& p : in) {
        // Both lines run in rising x, so seg just moves forward. It stops at the last kept point
        // but one, so that out[seg + 1] exists even for the final input point.
        while (seg + 1 < out.size() - 1 && out[seg + 1].x() <= p.x())
            ++seg;
        const QPointF a = out[seg];
        const QPointF b = out[seg + 1];
        // Height of the kept segment at the time of p. The division is sound because x grows by
        // one from point to point, so a and b differ in x. The 1e-9 below absorbs rounding.
        const double y = a.y() + (b.y() - a.y()) * (p.x() - a.x()) / (b.x() - a.x());
        EXPECT_LE(std::abs(y - p.y()), 0.01 + 1e-9) << p.x();
    }
}

TEST(PerformanceModel, TilesForWebAndOtherDevices)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    // A tile without a value falls back to its empty text, so the list holds whichever of the two
    // applies.
    auto values = [](const std::vector<PerfTile>& tiles) {
        QStringList out;
        for (const PerfTile& t : tiles)
            out << t.title + u'=' + t.value.value_or(t.empty);
        return out;
    };
    std::vector<PerfNative> nat {native(1, 58, 120)};
    nat.back().cpu = 41.6;
    // Figures are rounded here, 59.6 to 60 and 41.6 to 42. The UI rate carries the maximum rate
    // after a slash when the sample has one.
    EXPECT_EQ(values(PerformanceModel::tiles(false, {js(1, 59.6, 12)}, nat)),
              (QStringList {"JS FPS=60", "UI FPS=58 / 120", "JS lag, 10 s max=12 ms", "CPU=42%", "RAM=\u2013",
                            "JS heap=\u2013", "Views=\u2013"}));
    // With no native sample at all the tile names the missing module instead of showing a dash.
    EXPECT_EQ(values(PerformanceModel::tiles(false, {js(1, 58, 3)}, {})).at(1), u"UI FPS=Needs native module");
    EXPECT_EQ(values(PerformanceModel::tiles(true, {}, {})),
              (QStringList {"FPS=\u2013", "Main thread lag, ms=\u2013", "JS heap, MB=Chromium", "DOM elements=\u2013"}));

    // A spike eleven samples back no longer counts.
    std::vector<PerfJS> lagging {js(0, 60, 900)};
    for (int i = 1; i <= 10; ++i)
        lagging.push_back(js(i, 60, i));
    // The lags 1 to 10 from the loop fill the window of ten samples, so 10 is the largest left and
    // the 900 is out.
    EXPECT_EQ(PerformanceModel::worstLag(lagging), 10.0);
    EXPECT_FALSE(PerformanceModel::worstLag({}));

    Device d;
    d.sdk = "WEB";
    d.platform = "ios";
    // The platform decides: an sdk of WEB does not turn an iOS device into a web one, and the
    // capital letter in Web below does no harm.
    EXPECT_FALSE(PerformanceModel::isWeb(d));
    d.platform = "Web";
    EXPECT_TRUE(PerformanceModel::isWeb(d));
}

TEST(PerformanceModel, ChartRowsAndTheirConditions)
{
    EXPECT_EQ(numbers(PerformanceModel::charts(false, {js(1, 60, 2, 30)}, {})), (std::vector<int> {1, 2, 5, 6, 7}));
    EXPECT_EQ(numbers(PerformanceModel::charts(false, {js(1, 60, 2)}, {})), (std::vector<int> {1, 2, 6, 7}));
    PerfNative full = native(1, 60);
    full.cpu = 1;
    full.ramMB = 2;
    full.layers = 3;
    full.threads = 4;
    full.janky = 5;
    // Chart 1 holds both the JS and the UI rate, so a native sample alone is enough to bring it
    // up.
    EXPECT_EQ(numbers(PerformanceModel::charts(false, {}, {full})), (std::vector<int> {1, 3, 4, 9, 10}))
        << "layers without views give no chart 8";
    full.views = 6;
    const auto charts = PerformanceModel::charts(false, {}, {full, native(2, 61, 120)});
    EXPECT_EQ(numbers(charts), (std::vector<int> {1, 3, 4, 8, 9, 10}));
    // The minimum top comes from the maxFps of the second sample; the first has none and does not
    // cancel it.
    EXPECT_EQ(charts[0].minTop, 120);
    EXPECT_EQ(charts[0].points.size(), 2u);
    EXPECT_EQ(PerformanceModel::charts(true, {js(1, 60, 2, 8)}, {})[1].title, u"Main thread lag, ms");

    // Points that are not finite are left out.
    const auto bad = PerformanceModel::charts(false, {js(1, NAN, INFINITY), js(2, 60, -5)}, {native(1, NAN, 1e308)});
    for (const PerfChart& c : bad)
        for (const MetricPoint& p : c.points)
            EXPECT_TRUE(std::isfinite(p.value)) << c.title.toStdString();
    // Of the two JS rates and the one UI rate in chart 1, two are NaN, so just the 60 is left.
    EXPECT_EQ(bad[0].points.size(), 1u);
    EXPECT_TRUE(std::isfinite(MetricSeries::top(bad[0].points, bad[0].minTop)));
}

TEST(PerformanceModel, RendersSortByComparatorsInTurn)
{
    std::vector<RenderStat> renders {{"b", 5, 1}, {"a", 5, 3}, {"c", 9, 0.5}, {"d", 0, 4}};
    // The flag means ascending. Count is compared first, from high to low, so c leads with 9; a
    // and b tie at 5 and are then ordered by name.
    PerformanceModel::sort(renders, {{RenderOrder::Key::count, false}, {RenderOrder::Key::name, true}});
    QStringList names;
    for (const RenderStat& r : renders)
        names << r.name;
    EXPECT_EQ(names, (QStringList {"c", "a", "b", "d"}));
    // No renders gives 0.00 instead of a division by zero; 3 ms over 4 renders is 0.75.
    EXPECT_EQ(PerformanceModel::averageText({"d", 0, 4}), u"0.00");
    EXPECT_EQ(PerformanceModel::averageText({"a", 4, 3}), u"0.75");
}

TEST(VitalsModel, ThresholdsFormatsRatingsAndScale)
{
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    const Case cases[] = {{"LCP", 2500, "2.50 s"}, {"LCP", 999.6, "1000 ms"}, {"LCP", 1000, "1.00 s"},
                          {"INP", 180, "180 ms"}, {"CLS", 0, "0.000"},      {"CLS", 0.25, "0.250"},
                          {"CLS", 1500, "1500.000"}};
    // LCP changes from milliseconds to seconds at 1000, and the unit is chosen before rounding:
    // 999.6 prints as 1000 ms, but 1000 as 1.00 s. CLS has no unit and keeps three decimals.
    for (const Case& c : cases)
        EXPECT_EQ(VitalsModel::format(c.name, c.value).toStdString(), c.text);
    EXPECT_EQ(VitalsModel::thresholds("TTFB"), (std::pair {800.0, 1800.0}));
    // Metric names are matched with their letter case.
    EXPECT_FALSE(VitalsModel::thresholds("lcp"));

    WebVital good {1, "good", ""};
    WebVital odd {1, "meh", ""};
    // A rating that is not known gets the neutral colour and the same text as a missing vital,
    // even though it carries a value.
    EXPECT_EQ(VitalsModel::tint(&good), Theme::green());
    EXPECT_EQ(VitalsModel::tint(&odd), Theme::secondaryText());
    EXPECT_EQ(VitalsModel::ratingText(&odd), u"No data yet");
    EXPECT_EQ(VitalsModel::ratingText(nullptr), u"No data yet");

    const double w = 300;
    // The scale ends at one and a half times the upper threshold, 1800 * 1.5 = 2700. The marker
    // stops 9 short of the full width, and larger values are held there.
    EXPECT_EQ(VitalsModel::scale(2700, 800, 1800, w).marker, w - 9);
    EXPECT_EQ(VitalsModel::scale(0, 800, 1800, w).marker, 0.0);
    EXPECT_EQ(VitalsModel::scale(1e9, 800, 1800, w).marker, w - 9);
    EXPECT_FALSE(VitalsModel::scale(std::nullopt, 800, 1800, w).marker);
    const auto s = VitalsModel::scale(std::nullopt, 2500, 4000, w);
    // The scale ends at 4000 * 1.5 = 6000. Green covers 2500 of that, less 1, and orange the 1500
    // between the thresholds, less 2.
    EXPECT_DOUBLE_EQ(s.green, w * 2500 / 6000 - 1);
    EXPECT_DOUBLE_EQ(s.orange, 1500 * w / 6000 - 2);
    // At width 1 the orange part is 0.25 - 2 = -1.75, and the marker's limit of w - 9 would be
    // negative too, so the marker has to be held at 0.
    const auto tiny = VitalsModel::scale(1, 2500, 4000, 1);
    EXPECT_LT(tiny.orange, 0) << "drawn at zero width";
    EXPECT_GE(*tiny.marker, 0);
}
