/*
 * Works out what a metric chart shows from one list of points that mixes several series: the
 * names, the axis top, a round step, the point to read, a thinned line and the readout text. The
 * functions keep no state and leave their input unchanged. readout() calls chosen() for each name
 * it is given and prints the result with formatted().
 */
#include "performance/MetricSeries.h"

#include "json/JSONValue.h"
#include "ui/Pretty.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace mirelto {

QString MetricPoint::id() const
{
    // Series name plus seconds: two points of one series in the same millisecond get the same id.
    return series + JSONValue::format(double(date.toMSecsSinceEpoch()) / 1000.0);
}

namespace MetricSeries {

QStringList displayed(const std::vector<MetricPoint>& points, const QStringList& expected)
{
    QStringList out;
    // Expected names keep their given order and drop out when they have no points; if none has
    // any, the result is empty. Without expected names, the set gives each series once, sorted.
    if (!expected.isEmpty()) {
        for (const QString& name : expected)
            if (std::any_of(points.begin(), points.end(), [&](const MetricPoint& p) { return p.series == name; }))
                out << name;
        return out;
    }
    std::set<QString> names;
    for (const MetricPoint& p : points)
        names.insert(p.series);
    for (const QString& name : names)
        out << name;
    return out;
}

double top(const std::vector<MetricPoint>& points, double minTop)
{
    // With no finite value this stays at minus infinity and minTop is returned. For 80 and NaN
    // with minTop 50 the result is 1.15 × 80 = 92; with minTop 100 it is 100.
    double largest = -INFINITY;
    for (const MetricPoint& p : points)
        if (std::isfinite(p.value))
            largest = std::max(largest, p.value);
    const double scaled = 1.15 * largest;
    if (std::isfinite(scaled) && scaled >= minTop)
        return scaled;
    // 1.15 × a value near the largest double overflows: keep the axis finite.
    if (!std::isfinite(scaled) && largest > 0)
        return largest;
    return minTop;
}

const MetricPoint* chosen(const std::vector<MetricPoint>& points, const QString& series,
                          const std::optional<QDateTime>& hover)
{
    const MetricPoint* best = nullptr;
    qint64 bestGap = 0;
    for (const MetricPoint& p : points) {
        if (p.series != series)
            continue;
        // Without a hover time the last match in list order wins. The result points into the given
        // vector and is valid only as long as that is.
        if (!hover) {
            best = &p;
            continue;
        }
        const qint64 gap = std::llabs(p.date.toMSecsSinceEpoch() - hover->toMSecsSinceEpoch());
        // Strictly less, so a tie keeps the earlier entry: points at 1000 and 3000 ms with the
        // pointer at 2000 give the first.
        if (!best || gap < bestGap) {
            best = &p;
            bestGap = gap;
        }
    }
    return best;
}

double niceStep(double span, int count)
{
    // Written as a negation so that NaN is caught together with zero and negative spans.
    if (!(span > 0) || !std::isfinite(span) || count < 1)
        return 1;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Takes the smallest of 1, 2, 5 or 10 times the power of ten that is not below raw: span 70
    // with count 4 gives raw 17.5, power 10 and step 20.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

QList<QPointF> withoutCollinear(const QList<QPointF>& points, double tolerance)
{
    const qsizetype n = points.size();
    if (n < 3)
        return points;
    QList<QPointF> out;
    out.append(points[0]);
    // The run starts at `anchor`; a line from it to the next point must pass
    // within the tolerance of every point in between: [low, high] are the
    // slopes that still do.
    qsizetype anchor = 0;
    double low = -INFINITY;
    double high = INFINITY;
    for (qsizetype j = 1; j < n; ++j) {
        const QPointF& a = points[anchor];
        const QPointF& p = points[j];
        if (j > anchor + 1) {
            const QPointF& k = points[j - 1];
            // Above zero, because a point not to the right of the anchor starts a new run at the
            // end of the loop.
            const double dx = k.x() - a.x();
            // With tolerance 1, anchor (0,0) and k (1,0) the slopes are -1 to 1. A next point
            // (2,1) has slope 0.5, so k is dropped; then (3,6) has slope 2, outside the narrowed 0
            // to 1, so (2,1) is kept and becomes the anchor.
            low = std::max(low, (k.y() - tolerance - a.y()) / dx);
            high = std::min(high, (k.y() + tolerance - a.y()) / dx);
            const double slope = (p.y() - a.y()) / (p.x() - a.x());
            if (p.x() > k.x() && slope >= low && slope <= high)
                continue;
            // The point before this one ends the run and starts the next.
            out.append(k);
            anchor = j - 1;
            low = -INFINITY;
            high = INFINITY;
        }
        if (!(p.x() > points[anchor].x())) {
            // Not to the right of the run's start: kept, and a new run.
            out.append(p);
            anchor = j;
        }
    }
    // The last point is kept even when it lies on the line; as the anchor it has been added
    // already.
    if (anchor != n - 1)
        out.append(points[n - 1]);
    return out;
}

QString formatted(const QString& format, double value)
{
    // The value is passed as a double, so format needs a matching conversion such as %.1f.
    return QString::asprintf(format.toUtf8().constData(), value);
}

QString readout(const std::vector<MetricPoint>& points, const QStringList& shown, const QString& format,
                const std::optional<QDateTime>& hover)
{
    QStringList parts;
    for (const QString& name : shown) {
        const MetricPoint* p = chosen(points, name, hover);
        if (!p)
            continue;
        const QString value = formatted(format, p->value);
        // Names are added by how many series are shown, not by how many have a point, so a lone
        // value among several stays identifiable.
        parts << (shown.size() > 1 ? name + u' ' + value : value);
    }
    const QString joined = parts.join(QStringLiteral(" \u00B7 "));
    if (!hover || shown.isEmpty())
        return joined;
    return Pretty::formatter(false).format(*hover) + QStringLiteral("  ") + joined;
}

} // namespace MetricSeries

} // namespace mirelto
