#pragma once

#include "performance/OverviewStats.h"

#include <QChartView>

#include <vector>

class QAreaSeries;
class QBarCategoryAxis;
class QBarSet;
class QCategoryAxis;
class QDateTimeAxis;
class QLineSeries;
class QStackedBarSeries;
class QValueAxis;

namespace mirelto {

// The requests histogram: success, errors and pending stacked per bucket.
// Bar series take no time axis, so the bars stand on a hidden category axis
// and a time axis over the same buckets carries the labels.
class RequestsChart : public QChartView {
    Q_OBJECT
public:
    explicit RequestsChart(QWidget* parent = nullptr);
    // Replaces the bars only when the buckets changed.
    void setBuckets(const std::vector<OverviewBucket>& buckets, double bucket);
    QDateTimeAxis* timeAxis() const { return time_; }
    QValueAxis* countAxis() const { return count_; }
    QBarSet* set(int i) const { return sets_[i]; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<OverviewBucket> shown_;
    double bucket_ = 0;
    QStackedBarSeries* bars_;
    QBarSet* sets_[3];
    QBarCategoryAxis* slots_;
    QDateTimeAxis* time_;
    QValueAxis* count_;
};

// Download and upload per bucket: areas with the upload laid over the
// download, each under a line at its own values; byte labels on the y axis.
class BandwidthChart : public QChartView {
    Q_OBJECT
public:
    explicit BandwidthChart(QWidget* parent = nullptr);
    void setBuckets(const std::vector<OverviewBucket>& buckets, double bucket);
    QDateTimeAxis* timeAxis() const { return time_; }
    QCategoryAxis* bytesAxis() const { return bytes_; }
    QLineSeries* downLine() const { return downLine_; }
    QLineSeries* upLine() const { return upLine_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<OverviewBucket> shown_;
    double bucket_ = 0;
    // The areas' edges: the download, and the download plus the upload.
    QLineSeries* downEdge_;
    QLineSeries* stackEdge_;
    QLineSeries* downLine_;
    QLineSeries* upLine_;
    QAreaSeries* downArea_;
    QAreaSeries* upArea_;
    QDateTimeAxis* time_;
    QCategoryAxis* bytes_;
};

} // namespace mirelto
