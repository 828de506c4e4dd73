#pragma once

#include "performance/MetricSeries.h"
#include "store/EventRecords.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirelto {

// One figure tile of the performance page's header.
struct PerfTile {
    QString title;
    std::optional<QString> value;
    QString empty;

    bool operator==(const PerfTile&) const = default;
};

// One chart of the performance page's grid.
struct PerfChart {
    // Its place among the ten, from 1.
    int number = 0;
    QString title;
    std::vector<MetricPoint> points;
    double minTop = 0;
    QString format;
    QStringList series;
};

// A sort key of the renders table with its direction.
struct RenderOrder {
    enum class Key { name, count, ms };
    Key key = Key::count;
    bool ascending = false;

    bool operator==(const RenderOrder&) const = default;
};

// What the performance page shows of one device's samples.
namespace PerformanceModel {

bool isWeb(const Device& device);
// The largest lag of the last ten JS samples.
std::optional<double> worstLag(const std::vector<PerfJS>& js);
std::vector<PerfTile> tiles(bool web, const std::vector<PerfJS>& js, const std::vector<PerfNative>& native);
// The charts whose conditions hold, in grid order; points that are not
// finite are left out.
std::vector<PerfChart> charts(bool web, const std::vector<PerfJS>& js, const std::vector<PerfNative>& native);
// The renders sorted by the comparators in turn.
void sort(std::vector<RenderStat>& renders, const std::vector<RenderOrder>& order);
QString averageText(const RenderStat& stat);

} // namespace PerformanceModel

} // namespace mirelto
