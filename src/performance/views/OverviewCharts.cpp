/*
 * Draws traffic per time bucket as two Qt charts: request counts as stacked bars, and bytes down
 * and up as filled areas under lines. The constructors build the series and axes once; after that
 * setBuckets only swaps the data and resets the axis ranges. Each chart remembers the last buckets
 * and bucket size it was given and returns early when both are equal. Bucket sizes are in seconds,
 * while positions on the time axes are milliseconds since the epoch. Resizing changes only the
 * number of time marks.
 */
#include "performance/views/OverviewCharts.h"

#include "performance/MetricSeries.h"
#include "performance/OverviewTexts.h"
#include "performance/views/MetricChart.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

void prepare(QChartView& view)
{
    view.setRenderHint(QPainter::Antialiasing);
    view.setFixedHeight(160);
    view.setFrameShape(QFrame::NoFrame);
    view.setBackgroundBrush(Qt::NoBrush);
    view.viewport()->setAutoFillBackground(false);
    QChart* c = view.chart();
    c->legend()->hide();
    c->setBackgroundVisible(false);
    c->setMargins(QMargins(0, 4, 4, 0));
    c->setBackgroundRoundness(0);
}

double ms(const QDateTime& t)
{
    return double(t.toMSecsSinceEpoch());
}

// The time axis over the buckets, widened by `pad` bucket sizes on each side.
void timeRange(QDateTimeAxis& axis, const std::vector<OverviewBucket>& buckets, double bucket, double pad)
{
    // With no buckets there is no start to measure from, so the axis keeps its former range.
    if (buckets.empty())
        return;
    // The floor of one second keeps the step above zero. With a bucket of 60 and a pad of 0.5 the
    // step is 60000 ms, and the range runs from 30 s before the first start to 30 s after the
    // last.
    const double step = std::max(bucket, 1.0) * 1000;
    double from = ms(buckets.front().start) - pad * step;
    double to = ms(buckets.back().start) + pad * step;
    if (!(to > from))
        to = from + step;
    axis.setRange(QDateTime::fromMSecsSinceEpoch(qint64(from)), QDateTime::fromMSecsSinceEpoch(qint64(to)));
}

// About four time marks, fewer where four labels would not fit.
void fitTicks(QDateTimeAxis& axis, int width)
{
    // Whole division by 80 pixels a label: a width of 300 gives 3 marks, 100 gives 1 and is raised
    // to 2, 500 gives 6 and is held at 4.
    const int count = std::clamp(width / 80, 2, 4);
    if (axis.tickCount() != count)
        axis.setTickCount(count);
}

} // namespace

void RequestsChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    fitTicks(*time_, width());
}

void BandwidthChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    fitTicks(*time_, width());
}

RequestsChart::RequestsChart(QWidget* parent) : QChartView(new QChart, parent)
{
    prepare(*this);
    QChart* c = chart();
    bars_ = new QStackedBarSeries(c);
    bars_->setBarWidth(0.7);
    const QColor colours[] = {Theme::green(), Theme::red(), Theme::gray()};
    const char* names[] = {"success", "errors", "pending"};
    // The index ties a set to its values in setBuckets, and the order of appending is the stacking
    // order from the bottom up. Change both places together.
    for (int i = 0; i < 3; ++i) {
        sets_[i] = new QBarSet(QString::fromLatin1(names[i]), bars_);
        sets_[i]->setColor(colours[i]);
        sets_[i]->setBorderColor(Qt::transparent);
        bars_->append(sets_[i]);
    }
    c->addSeries(bars_);
    slots_ = new QBarCategoryAxis(c);
    slots_->setVisible(false);
    slots_->setGridLineVisible(false);
    // No series is attached to this axis. It agrees with the bars only through the range that
    // setBuckets gives it.
    time_ = new QDateTimeAxis(c);
    count_ = new QValueAxis(c);
    c->addAxis(slots_, Qt::AlignBottom);
    c->addAxis(time_, Qt::AlignBottom);
    c->addAxis(count_, Qt::AlignLeft);
    bars_->attachAxis(slots_);
    bars_->attachAxis(count_);
    PerfLook::styleTimeAxis(*time_, 0.04);
    PerfLook::styleValueAxis(*count_);
}

void RequestsChart::setBuckets(const std::vector<OverviewBucket>& buckets, double bucket)
{
    // The bucket size counts too, since the time range depends on it even when the buckets are
    // equal.
    if (buckets == shown_ && bucket == bucket_)
        return;
    shown_ = buckets;
    bucket_ = bucket;
    QList<qreal> values[3];
    QStringList names;
    double top = 0;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        const OverviewBucket& b = buckets[i];
        values[0].append(qreal(b.success));
        values[1].append(qreal(b.errors));
        values[2].append(qreal(b.pending));
        // Category names must be unique, and the index is. The axis is hidden, so they are not
        // seen, and they change only when the number of buckets does.
        names.append(QString::number(i));
        top = std::max(top, double(b.success + b.errors + b.pending));
    }
    for (int i = 0; i < 3; ++i) {
        sets_[i]->remove(0, sets_[i]->count());
        sets_[i]->append(values[i]);
    }
    if (slots_->categories() != names)
        slots_->setCategories(names);
    // Category i is centred on i, so the time axis reaches half a bucket
    // beyond the first and the last start.
    timeRange(*time_, buckets, bucket, 0.5);
    // Requests are whole, so marks lie at least 1 apart. The top is rounded up to a full step:
    // with a step of 5 and a top of 12 the axis ends at 15. With no requests it ends at one step,
    // which keeps its height above zero.
    const double step = std::max(1.0, MetricSeries::niceStep(std::max(top, 1.0), 4));
    count_->setRange(0, std::max(step, std::ceil(top / step) * step));
    PerfLook::roundTicks(*count_);
}

BandwidthChart::BandwidthChart(QWidget* parent) : QChartView(new QChart, parent)
{
    prepare(*this);
    QChart* c = chart();
    // The two edges only feed the areas and are not added to the chart as series, so the view is
    // their parent. The upload area lies between the stacked edge and the download edge.
    downEdge_ = new QLineSeries(this);
    stackEdge_ = new QLineSeries(this);
    downArea_ = new QAreaSeries(downEdge_);
    upArea_ = new QAreaSeries(stackEdge_, downEdge_);
    downLine_ = new QLineSeries(c);
    upLine_ = new QLineSeries(c);
    downArea_->setColor(alpha(OverviewTexts::down(), 0.12));
    upArea_->setColor(alpha(OverviewTexts::up(), 0.12));
    downArea_->setPen(Qt::NoPen);
    upArea_->setPen(Qt::NoPen);
    downLine_->setPen(QPen(OverviewTexts::down(), 2));
    upLine_->setPen(QPen(OverviewTexts::up(), 2));
    time_ = new QDateTimeAxis(c);
    bytes_ = new QCategoryAxis(c);
    // Puts each label at its category's end value instead of in the middle of the category, so it
    // reads as a mark on a scale.
    bytes_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    c->addAxis(time_, Qt::AlignBottom);
    c->addAxis(bytes_, Qt::AlignLeft);
    // Later series are drawn over earlier ones, so the areas go first and the lines stay visible.
    // A series must be in the chart before an axis is attached to it.
    for (QAbstractSeries* s : std::initializer_list<QAbstractSeries*> {downArea_, upArea_, downLine_, upLine_}) {
        c->addSeries(s);
        s->attachAxis(time_);
        s->attachAxis(bytes_);
    }
    PerfLook::styleTimeAxis(*time_, 0.04);
    PerfLook::styleValueAxis(*bytes_);
}

void BandwidthChart::setBuckets(const std::vector<OverviewBucket>& buckets, double bucket)
{
    if (buckets == shown_ && bucket == bucket_)
        return;
    shown_ = buckets;
    bucket_ = bucket;
    QList<QPointF> down;
    QList<QPointF> up;
    QList<QPointF> stack;
    double top = 0;
    for (const OverviewBucket& b : buckets) {
        const double x = ms(b.start);
        // A value that is not finite counts as zero, which keeps it out of the points and out of
        // the top.
        const double d = std::isfinite(b.down) ? b.down : 0;
        const double u = std::isfinite(b.up) ? b.up : 0;
        down.append({x, d});
        up.append({x, u});
        stack.append({x, d + u});
        top = std::max(top, d + u);
    }
    // One bucket still draws: a flat stretch across it.
    if (buckets.size() == 1) {
        const double x = ms(buckets.front().start) + std::max(bucket, 1.0) * 1000;
        down.append({x, down.front().y()});
        up.append({x, up.front().y()});
        stack.append({x, stack.front().y()});
    }
    downEdge_->replace(down);
    stackEdge_->replace(stack);
    downLine_->replace(down);
    upLine_->replace(up);
    // The range runs from the first point to the last without padding. With no points it is a
    // placeholder one millisecond wide, and points that share one time get a second.
    const double from = down.isEmpty() ? 0 : down.front().x();
    const double to = down.isEmpty() ? 1 : down.back().x();
    time_->setRange(QDateTime::fromMSecsSinceEpoch(qint64(from)),
                    QDateTime::fromMSecsSinceEpoch(qint64(to > from ? to : from + 1000)));

    // Byte labels at round values.
    const double step = std::max(1.0, MetricSeries::niceStep(std::max(top, 1.0), 4));
    const double end = std::max(step, std::ceil(top / step) * step);
    // The loop walks a returned list of labels, so removing categories does not disturb it. Old
    // ones must go first, as an append needs a new label and a higher end value than the last.
    for (const QString& label : bytes_->categoriesLabels())
        bytes_->remove(label);
    // Slightly below zero, so the first category, which ends at 0, still has some width.
    bytes_->setStartValue(-step * 1e-6);
    // The extra half step absorbs rounding, so the label at the end is kept. With a step of 250
    // and an end of 1000 the labels stand at 0, 250, 500, 750 and 1000, and 1250 is past the limit
    // of 1125. At most 12 are added.
    for (int i = 0; double(i) * step <= end + step / 2 && i < 12; ++i)
        bytes_->append(Pretty::bytes(OverviewTexts::whole(double(i) * step)), double(i) * step);
    bytes_->setRange(0, end);
}

} // namespace mirelto
