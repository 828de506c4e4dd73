#pragma once

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirelto {

// One sample of one series of a metric chart.
struct MetricPoint {
    QDateTime date;
    double value = 0;
    QString series;

    // The series name and the date in seconds since 1970 ("JS1700000000.5").
    QString id() const;

    bool operator==(const MetricPoint&) const = default;
};

// What a metric chart computes from its inputs.
namespace MetricSeries {

// The series shown: the expected ones that have points, in their order, or
// every series of the points sorted by name.
QStringList displayed(const std::vector<MetricPoint>& points, const QStringList& expected);
// The upper end of the y axis: 1.15 × the largest value, at least `minTop`;
// finite whatever the points hold.
double top(const std::vector<MetricPoint>& points, double minTop);
// Which of the two series colours the i-th shown series takes.
inline int colourIndex(qsizetype i) { return int(i % 2); }
// The point of the series nearest to `hover` (the earlier one on a tie), or
// its last point without a hover date.
const MetricPoint* chosen(const std::vector<MetricPoint>& points, const QString& series,
                          const std::optional<QDateTime>& hover);
// "JS 58 · UI 60", prefixed by the hover time and two blanks while hovering.
QString readout(const std::vector<MetricPoint>& points, const QStringList& shown, const QString& format,
                const std::optional<QDateTime>& hover);
// A step of 1, 2 or 5 times a power of ten that cuts [0, span] into about
// `count` parts; 1 for a span that is not a positive finite number.
double niceStep(double span, int count);
// The line through `points`, in order, without the points that lie on it
// anyway: one is left out when its y is within `tolerance` of the segment
// that joins the points kept on either side. Only runs of rising x are
// joined, so the drawn line keeps its course.
QList<QPointF> withoutCollinear(const QList<QPointF>& points, double tolerance);
// printf with one double argument ("%.0f", "%.1f").
QString formatted(const QString& format, double value);

} // namespace MetricSeries

} // namespace mirelto
