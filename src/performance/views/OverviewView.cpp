/*
 * Gathers the requests of the devices in view into one OverviewStats and spreads it over tiles,
 * two charts with legends, a status bar and three lists. The constructor builds the widgets once,
 * and redraw() then only pushes new values into them. Store signals go through the coalescer,
 * while a timer that runs while the page is shown calls tick(), which moves now_ and draws at
 * once. cache_ lives across redraws, whereas stats_ is rebuilt in each. Page 0 of the stack is the
 * empty state and page 1 the figures, an order that redraw() and showsEmptyState() rely on.
 */
#include "performance/views/OverviewView.h"

#include "localisation/L10n.h"
#include "panels/TurnCoalescer.h"
#include "performance/OverviewTexts.h"
#include "performance/views/OverviewCharts.h"
#include "performance/views/MetricChart.h"
#include "performance/views/OverviewParts.h"
#include "store/AppStore.h"
#include "ui/Pretty.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// A chart panel's content: its legend over the chart.
QWidget* withLegend(ChartLegend* legend, QWidget* chart)
{
    // The box is returned without a parent, so the caller must hand it to an owner; the legend and
    // the chart then go with it.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    legend->setParent(box);
    chart->setParent(box);
    column->addWidget(legend);
    column->addWidget(chart);
    return box;
}

} // namespace

// The timer is set up here but not started, so a page that has not been shown yet does not tick.
OverviewView::OverviewView(AppStore& store, QWidget* parent)
    : QWidget(parent), store_(store), now_(QDateTime::currentDateTimeUtc()), ticker_(new QTimer(this)),
      redraw_(new TurnCoalescer([this] { redraw(); }, this))
{
    ticker_->setInterval(2000);
    connect(ticker_, &QTimer::timeout, this, [this] { tick(QDateTime::currentDateTimeUtc()); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);
    stack_->addWidget(new EmptyState(Symbols::name("chart.bar.doc.horizontal"), L10n::tr("No requests yet", "Запросов пока нет"),
                                     L10n::tr("The overview fills in as the app makes requests.",
                                              "Обзор заполнится, когда приложение начнёт делать запросы."),
                                     QStringLiteral("overview"), stack_));

    auto* column = PerfLook::scrollPage(*stack_, 12);
    // The widget the scrolled layout is installed on; the header, tiles and panels take it as
    // their parent.
    QWidget* content = column->parentWidget();

    header_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, content);
    // Plain text keeps Qt from treating a "<" in the header as markup.
    header_->setTextFormat(Qt::PlainText);
    column->addWidget(header_);

    auto* tileRow = new QHBoxLayout;
    tileRow->setSpacing(10);
    for (int i = 0; i < 5; ++i) {
        auto* tile = new OverviewTile(content);
        tileRow->addWidget(tile);
        tiles_.push_back(tile);
    }
    column->addLayout(tileRow);

    auto* charts = new QHBoxLayout;
    charts->setSpacing(10);
    requestsLegend_ = new ChartLegend;
    requests_ = new RequestsChart;
    requestsPanel_ = new OverviewPanel(L10n::tr("Requests", "Запросы"), withLegend(requestsLegend_, requests_), content);
    bandwidthLegend_ = new ChartLegend;
    bandwidth_ = new BandwidthChart;
    bandwidthPanel_ = new OverviewPanel(L10n::tr("Bandwidth", "Трафик"), withLegend(bandwidthLegend_, bandwidth_), content);
    status_ = new StatusDistribution;
    statusPanel_ = new OverviewPanel(L10n::tr("Status codes", "Коды ответа"), status_, content);
    // All three panels have stretch 1, but this one stops growing at 320. In a row 1220 wide, the
    // two gaps of 10 leave 1200: the status panel gets 320 instead of 400 and the charts about 440
    // each.
    statusPanel_->setMaximumWidth(320);
    charts->addWidget(requestsPanel_, 1);
    charts->addWidget(bandwidthPanel_, 1);
    charts->addWidget(statusPanel_, 1);
    column->addLayout(charts);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(10);
    apps_ = new RankList(Symbols::name("iphone"));
    domains_ = new RankList(Symbols::name("globe"));
    slowest_ = new SlowestList;
    auto* appsPanel = new OverviewPanel(L10n::tr("Top apps", "Топ приложений"), apps_, content);
    auto* domainsPanel = new OverviewPanel(L10n::tr("Top domains", "Топ доменов"), domains_, content);
    auto* slowPanel = new OverviewPanel(L10n::tr("Slowest requests", "Самые медленные запросы"), slowest_, content);
    appsPanel->setSubtitle(L10n::tr("By data transferred", "По объёму данных"));
    domainsPanel->setSubtitle(L10n::tr("By data transferred", "По объёму данных"));
    slowPanel->setSubtitle(L10n::tr("Finished requests", "Завершённые запросы"));
    lists->addWidget(appsPanel, 1);
    lists->addWidget(domainsPanel, 1);
    lists->addWidget(slowPanel, 1);
    column->addLayout(lists);
    column->addStretch(1);

    // These signals only request a redraw and leave now_ alone, so the figures are measured
    // against the time of the last tick.
    connect(store_.requests().feed(), &ListFeed::changed, redraw_, &TurnCoalescer::request);
    connect(&store_, &AppStore::devicesChanged, redraw_, &TurnCoalescer::request);
    connect(&store_, &AppStore::scopeChanged, redraw_, &TurnCoalescer::request);
    connect(&store_, &AppStore::selectedDeviceChanged, redraw_, &TurnCoalescer::request);
    connect(&store_, &AppStore::sessionChanged, redraw_, &TurnCoalescer::request);
    // Must stay last: redraw() reaches through the widget pointers set above, and this call gives
    // the page its first content without waiting for a signal.
    redraw();
}

bool OverviewView::showsEmptyState() const
{
    return stack_->currentIndex() == 0;
}

QString OverviewView::headerText() const
{
    return header_->text();
}

void OverviewView::tick(const QDateTime& now)
{
    now_ = now;
    redraw();
}

void OverviewView::flush()
{
    redraw_->flush();
}

void OverviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when the window is restored.
    // Only a show made by the application, such as a switch to this page, starts the timer.
    if (!event->spontaneous()) {
        ticker_->start();
        // The clock stood still while the page was hidden.
        tick(QDateTime::currentDateTimeUtc());
    }
}

void OverviewView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The same test as in showEvent(), so the timer keeps running while the window is merely
    // minimised.
    if (!event->spontaneous())
        ticker_->stop();
}

void OverviewView::redraw()
{
    // tick() and the constructor come here directly; a request still queued at that point would
    // only repeat this work.
    redraw_->cancel();
    std::vector<const NetEntry*> entries;
    entries.reserve(std::size_t(store_.requests().size()));
    // The pointers lead to the store's own entries, so the vector is for use within this call and
    // must not be kept.
    for (const NetEntry& e : store_.requests())
        if (store_.matches(e.device))
            entries.push_back(&e);
    const QDateTime reference = OverviewTexts::reference(entries, store_.session().has_value(), now_);
    // Built before the empty check, so that stats() also describes an empty selection instead of
    // keeping the figures of the previous one.
    stats_.emplace(entries, store_.devices(), reference, &cache_);
    if (entries.empty()) {
        stack_->setCurrentIndex(0);
        return;
    }
    stack_->setCurrentIndex(1);
    const OverviewStats& s = *stats_;
    header_->setText(OverviewTexts::header(s, store_.session()));
    const std::vector<OverviewTexts::Tile> tiles = OverviewTexts::tiles(s);
    // Texts and widgets are paired by position and the loop ends at the shorter list: with five
    // widgets, a sixth text would not be shown, and with four texts the fifth tile would keep its
    // old content.
    for (std::size_t i = 0; i < tiles.size() && i < tiles_.size(); ++i)
        tiles_[i]->setTile(tiles[i]);

    // The legend shows the sums of the bars themselves: buckets with 3 and 4 successes give "7".
    qint64 success = 0;
    qint64 errors = 0;
    qint64 pending = 0;
    for (const OverviewBucket& b : s.buckets) {
        success += b.success;
        errors += b.errors;
        pending += b.pending;
    }
    requestsPanel_->setSubtitle(OverviewTexts::requestsSubtitle(s.bucket));
    requestsLegend_->setItems({{Theme::green(), L10n::tr("Success", "Успешно"), QString::number(success)},
                               {Theme::red(), L10n::tr("Errors", "Ошибки"), QString::number(errors)},
                               {Theme::gray(), L10n::tr("In progress", "В процессе"), QString::number(pending)}});
    // The bucket size comes from the same stats as the subtitle, so the caption and the bars
    // agree.
    requests_->setBuckets(s.buckets, s.bucket);
    bandwidthPanel_->setSubtitle(OverviewTexts::bandwidthSubtitle(s.bucket));
    bandwidthLegend_->setItems(
        {{OverviewTexts::down(), L10n::tr("Download", "Загрузка"), Pretty::bytes(OverviewTexts::whole(s.down))},
         {OverviewTexts::up(), L10n::tr("Upload", "Отправка"), Pretty::bytes(OverviewTexts::whole(s.up))}});
    bandwidth_->setBuckets(s.buckets, s.bucket);
    statusPanel_->setSubtitle(OverviewTexts::statusSubtitle(s));
    status_->setStats(s.statuses, s.requests);
    apps_->setRanks(s.apps);
    domains_->setRanks(s.domains);
    slowest_->setEntries(s.slowest);
}

} // namespace mirelto
