#pragma once

#include "performance/OverviewStats.h"

#include <QDateTime>
#include <QWidget>

#include <optional>
#include <vector>

class QStackedWidget;
class QTimer;

namespace mirelto {

class AppStore;
class BandwidthChart;
class ChartLegend;
class OverviewPanel;
class OverviewTile;
class RankList;
class RequestsChart;
class SlowestList;
class StatusDistribution;
class ThemedLabel;
class TurnCoalescer;

// The traffic overview: totals, the requests and bandwidth histograms, the
// status classes, the top apps and domains and the slowest requests of the
// devices in view, recomputed on every change and every two seconds.
class OverviewView : public QWidget {
    Q_OBJECT
public:
    explicit OverviewView(AppStore& store, QWidget* parent = nullptr);

    bool showsEmptyState() const;
    const std::optional<OverviewStats>& stats() const { return stats_; }
    QString headerText() const;
    const std::vector<OverviewTile*>& tiles() const { return tiles_; }
    OverviewPanel* requestsPanel() const { return requestsPanel_; }
    OverviewPanel* bandwidthPanel() const { return bandwidthPanel_; }
    OverviewPanel* statusPanel() const { return statusPanel_; }
    RequestsChart* requestsChart() const { return requests_; }
    BandwidthChart* bandwidthChart() const { return bandwidth_; }
    ChartLegend* requestsLegend() const { return requestsLegend_; }
    ChartLegend* bandwidthLegend() const { return bandwidthLegend_; }
    RankList* apps() const { return apps_; }
    RankList* domains() const { return domains_; }
    SlowestList* slowest() const { return slowest_; }
    QTimer* ticker() const { return ticker_; }
    // A tick: the clock moves to `now` and the page is drawn again.
    void tick(const QDateTime& now);
    // Runs a pending redraw now.
    void flush();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();

    AppStore& store_;
    QDateTime now_;
    OverviewCache cache_;
    std::optional<OverviewStats> stats_;
    QTimer* ticker_;
    TurnCoalescer* redraw_;
    QStackedWidget* stack_;
    ThemedLabel* header_;
    std::vector<OverviewTile*> tiles_;
    OverviewPanel* requestsPanel_;
    OverviewPanel* bandwidthPanel_;
    OverviewPanel* statusPanel_;
    RequestsChart* requests_;
    BandwidthChart* bandwidth_;
    ChartLegend* requestsLegend_;
    ChartLegend* bandwidthLegend_;
    StatusDistribution* status_;
    RankList* apps_;
    RankList* domains_;
    SlowestList* slowest_;
};

} // namespace mirelto
