/*
 * Turns one device's JS and native samples into header tiles and charts, and orders and averages
 * its render statistics. The sample vectors are read as oldest first: tiles take the last element
 * as the current state, while charts walk the whole vector. Missing and non-finite values are
 * dropped on the way, so a tile falls back to its placeholder and a chart lacks that point. The
 * web flag chooses another set of tiles but changes just some titles among the charts. Nothing is
 * kept between calls.
 */
#include "performance/PerformanceModel.h"

#include "localisation/FeatureStrings.h"
#include "localisation/L10n.h"

#include <algorithm>
#include <cmath>

namespace mirelto::PerformanceModel {

namespace {

const QString dash = QStringLiteral("\u2013");

// An empty result makes the tile show its placeholder, so a missing or non-finite value never
// reaches the formatter.
std::optional<QString> figure(std::optional<double> v, const char* format)
{
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return MetricSeries::formatted(QString::fromLatin1(format), *v);
}

// Callers name Sample explicitly, as in add<J>, because a lambda converts to the function pointer
// only when the compiler need not deduce the type from it.
template <typename Sample>
void add(std::vector<MetricPoint>& points, const std::vector<Sample>& samples, const QString& series,
         std::optional<double> (*field)(const Sample&))
{
    for (const Sample& s : samples)
        if (const auto v = field(s); v && std::isfinite(*v))
            points.push_back({s.date, *v, series});
}

} // namespace

// The sdk must match exactly, while the platform is compared without regard to case.
bool isWeb(const Device& device)
{
    return device.sdk == u"web" || device.platform.toLower() == u"web";
}

// Gives nothing when there are no samples or none of the last ten has a finite lag, which a caller
// can tell apart from a lag of 0.
std::optional<double> worstLag(const std::vector<PerfJS>& js)
{
    std::optional<double> worst;
    // With 12 samples this starts at index 2. The size test comes first because the unsigned
    // subtraction would wrap around for fewer than ten.
    const std::size_t from = js.size() > 10 ? js.size() - 10 : 0;
    for (std::size_t i = from; i < js.size(); ++i)
        if (std::isfinite(js[i].jsLag))
            worst = std::max(worst.value_or(-INFINITY), js[i].jsLag);
    return worst;
}

// Apart from the lag, figures come from the newest sample alone: if it lacks a value, the tile is
// empty even when an earlier sample had one.
std::vector<PerfTile> tiles(bool web, const std::vector<PerfJS>& js, const std::vector<PerfNative>& native)
{
    const PerfJS* lastJS = js.empty() ? nullptr : &js.back();
    const PerfNative* lastNative = native.empty() ? nullptr : &native.back();
    // Wraps a plain member in an optional, so having no JS sample at all takes the same path
    // through figure as a missing value.
    auto jsField = [&](auto member) -> std::optional<double> {
        if (!lastJS)
            return std::nullopt;
        return std::optional<double>(lastJS->*member);
    };
    auto nativeField = [&](std::optional<double> PerfNative::*member) -> std::optional<double> {
        return lastNative ? lastNative->*member : std::nullopt;
    };
    const auto lag = worstLag(js);
    if (web)
        return {
            {WL::t("FPS", "FPS"), figure(jsField(&PerfJS::jsFps), "%.0f"), dash},
            {WL::t("Main thread lag, ms", "Задержка главного потока, мс"), figure(lag, "%.0f"), dash},
            {WL::t("JS heap, MB", "JS-куча, МБ"), figure(lastJS ? lastJS->heapMB : std::nullopt, "%.1f"),
             QStringLiteral("Chromium")},
            {WL::t("DOM elements", "DOM-элементы"), figure(lastJS ? lastJS->domNodes : std::nullopt, "%.0f"), dash},
        };
    // A figure here implies that lastNative is set, which the dereferences below rely on. With
    // uiFps 58 and maxFps 60 the tile reads "58 / 60"; without a finite maxFps it stays "58".
    std::optional<QString> ui = figure(nativeField(&PerfNative::uiFps), "%.0f");
    if (ui && lastNative->maxFps && std::isfinite(*lastNative->maxFps))
        *ui += MetricSeries::formatted(QStringLiteral(" / %.0f"), *lastNative->maxFps);
    return {
        {QStringLiteral("JS FPS"), figure(jsField(&PerfJS::jsFps), "%.0f"), dash},
        {QStringLiteral("UI FPS"), ui, L10n::tr("Needs native module", "Нужен нативный модуль")},
        {L10n::tr("JS lag, 10 s max", "Задержка JS, макс. за 10 с"), figure(lag, "%.0f ms"), dash},
        {QStringLiteral("CPU"), figure(nativeField(&PerfNative::cpu), "%.0f%%"), dash},
        {QStringLiteral("RAM"), figure(nativeField(&PerfNative::ramMB), "%.0f MB"), dash},
        {L10n::tr("JS heap", "JS-куча"), figure(lastJS ? lastJS->heapMB : std::nullopt, "%.1f MB"), dash},
        {L10n::tr("Views", "Views"), figure(nativeField(&PerfNative::views), "%.0f"), dash},
    };
}

// The numbers are fixed per chart and do not close up when one is left out: with JS samples that
// carry no heap and no native samples, the result holds 1, 2, 6 and 7.
std::vector<PerfChart> charts(bool web, const std::vector<PerfJS>& js, const std::vector<PerfNative>& native)
{
    using N = PerfNative;
    using J = PerfJS;
    std::vector<PerfChart> out;

    // This chart has no condition and is added even when it has no points, so the result is never
    // empty.
    PerfChart fps {1, L10n::tr("Frames per second", "Кадров в секунду"), {}, 60, QStringLiteral("%.0f"),
                   {QStringLiteral("JS"), QStringLiteral("UI")}};
    add<J>(fps.points, js, QStringLiteral("JS"), [](const J& s) { return std::optional<double>(s.jsFps); });
    add<N>(fps.points, native, QStringLiteral("UI"), [](const N& s) { return s.uiFps; });
    std::optional<double> maxFps;
    for (const N& s : native)
        if (s.maxFps && std::isfinite(*s.maxFps))
            maxFps = std::max(maxFps.value_or(-INFINITY), *s.maxFps);
    // The axis reaches at least the highest finite frame limit among the samples, so a 120 Hz
    // device gets 120 even if its frames stay below. Without a limit it is 60.
    fps.minTop = maxFps.value_or(60);
    out.push_back(std::move(fps));

    auto single = [&](int number, const QString& title, double minTop, const char* format, const QString& series,
                      std::vector<MetricPoint> points) {
        out.push_back({number, title, std::move(points), minTop, QString::fromLatin1(format), {}});
        (void)series;
    };
    // jsLag, commits and renderMs are plain doubles, so finiteness is the one test they need;
    // nativePoints must also check that a value is present.
    auto jsPoints = [&](const QString& series, double J::*member) {
        std::vector<MetricPoint> points;
        for (const J& s : js)
            if (std::isfinite(s.*member))
                points.push_back({s.date, s.*member, series});
        return points;
    };
    auto nativePoints = [&](const QString& series, std::optional<double> N::*member) {
        std::vector<MetricPoint> points;
        for (const N& s : native)
            if (s.*member && std::isfinite(*(s.*member)))
                points.push_back({s.date, *(s.*member), series});
        return points;
    };
    // Asks whether any sample carries the value, not whether it is finite. A metric that was
    // reported but never finite therefore still gets its chart, with no points.
    auto nativeHas = [&](std::optional<double> N::*member) {
        return std::any_of(native.begin(), native.end(), [&](const N& s) { return (s.*member).has_value(); });
    };

    if (!js.empty())
        single(2, web ? WL::t("Main thread lag, ms", "Задержка главного потока, мс")
                      : L10n::tr("JS thread lag, ms", "Задержка JS-потока, мс"),
               50, "%.0f", "JS", jsPoints(QStringLiteral("JS"), &J::jsLag));
    if (nativeHas(&N::cpu))
        single(3, L10n::tr("CPU, %", "CPU, %"), 100, "%.0f", "CPU", nativePoints(QStringLiteral("CPU"), &N::cpu));
    if (nativeHas(&N::ramMB))
        single(4, L10n::tr("RAM, MB", "RAM, МБ"), 100, "%.0f", "RAM", nativePoints(QStringLiteral("RAM"), &N::ramMB));
    // The heap is optional within a JS sample, so having JS samples is not enough for this chart,
    // unlike the lag chart above.
    if (std::any_of(js.begin(), js.end(), [](const J& s) { return s.heapMB.has_value(); })) {
        std::vector<MetricPoint> points;
        for (const J& s : js)
            if (s.heapMB && std::isfinite(*s.heapMB))
                points.push_back({s.date, *s.heapMB, QStringLiteral("Heap")});
        single(5, web ? WL::t("JS heap, MB", "JS-куча, МБ") : L10n::tr("JS memory (Hermes), MB", "Память JS (Hermes), МБ"),
               10, "%.1f", "Heap", std::move(points));
    }
    if (!js.empty()) {
        single(6, L10n::tr("React commits per second", "Коммитов React в секунду"), 5, "%.0f", "Commits",
               jsPoints(QStringLiteral("Commits"), &J::commits));
        single(7, L10n::tr("React render time, ms per second", "Время рендера React, мс в секунду"), 16, "%.1f",
               "Render", jsPoints(QStringLiteral("Render"), &J::renderMs));
    }
    // Views alone decide whether this chart appears; samples with layers but no views do not bring
    // it up.
    if (nativeHas(&N::views)) {
        std::vector<MetricPoint> points = nativePoints(QStringLiteral("Views"), &N::views);
        // Layers follow after all the views, so the points are in time order within a series but
        // not across the whole vector. The series name tells them apart.
        for (MetricPoint& p : nativePoints(QStringLiteral("Layers"), &N::layers))
            points.push_back(std::move(p));
        out.push_back({8, L10n::tr("Views and layers on screen", "Views и слои на экране"), std::move(points), 50,
                       QStringLiteral("%.0f"), {QStringLiteral("Views"), QStringLiteral("Layers")}});
    }
    if (nativeHas(&N::threads))
        single(9, L10n::tr("Process threads", "Потоки процесса"), 10, "%.0f", "Threads",
               nativePoints(QStringLiteral("Threads"), &N::threads));
    if (nativeHas(&N::janky))
        single(10, L10n::tr("Slow UI frames, %", "Медленные кадры UI, %"), 10, "%.0f", "Janky",
               nativePoints(QStringLiteral("Janky"), &N::janky));
    return out;
}

// The first key that differs decides, and later keys break ties. With ms descending, then name
// ascending, two components of 8 ms each are ordered by name. An empty order leaves the rows as
// they are.
void sort(std::vector<RenderStat>& renders, const std::vector<RenderOrder>& order)
{
    std::stable_sort(renders.begin(), renders.end(), [&](const RenderStat& a, const RenderStat& b) {
        for (const RenderOrder& o : order) {
            int c = 0;
            switch (o.key) {
            case RenderOrder::Key::name:
                c = QString::compare(a.name, b.name);
                break;
            case RenderOrder::Key::count:
                c = a.count < b.count ? -1 : a.count > b.count ? 1 : 0;
                break;
            case RenderOrder::Key::ms:
                c = a.ms < b.ms ? -1 : a.ms > b.ms ? 1 : 0;
                break;
            }
            // The direction is applied per key, so one list can mix ascending and descending keys.
            if (c != 0)
                return o.ascending ? c < 0 : c > 0;
        }
        // Rows equal in all keys must compare as not less in both directions; the stable sort then
        // keeps their incoming order.
        return false;
    });
}

QString averageText(const RenderStat& stat)
{
    // A count of 0 gives 0.00 rather than a division by zero; 12.5 ms over 5 renders give 2.50.
    const double average = stat.count > 0 ? stat.ms / double(stat.count) : 0;
    return MetricSeries::formatted(QStringLiteral("%.2f"), std::isfinite(average) ? average : 0);
}

} // namespace mirelto::PerformanceModel
