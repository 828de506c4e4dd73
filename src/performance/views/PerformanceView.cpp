/*
 * Shows the measurements of the focused device as tiles, a two-column grid of charts and a table
 * of component renders. Store and focus signals ask the coalescer for a redraw, and redraw() reads
 * the store afresh, reusing tiles and charts where it can. Render figures take a separate path:
 * their signal sets rendersDirty_, and the table model is filled only when that flag is set.
 * Showing the page starts measuring in the store and hiding it stops it. The content is page 0 of
 * the stack, while the waiting page is created when first needed and replaced when its hint
 * changes.
 */
#include "performance/views/PerformanceView.h"

#include "localisation/L10n.h"
#include "panels/FocusWatch.h"
#include "panels/TurnCoalescer.h"
#include "panels/views/PanelLists.h"
#include "performance/PerformanceModel.h"
#include "performance/RenderTableModel.h"
#include "performance/views/MetricChart.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Card.h"
#include "ui/views/EmptyState.h"
#include "ui/views/BandedPaint.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemeFollow.h"
#include "ui/views/ThemedLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The tinted background of the renders table. Antialiasing smooths the corners, which have a
// radius of 6.
class TableWell : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        GlassPaint::fill(p, QRectF(rect()), 6, PerfLook::well());
    }
};

// The renders card: its look is kept as pictures, so the live table's
// repaints do not stroke its rim again.
class RendersCard : public Card {
public:
    explicit RendersCard(QWidget* parent) : Card(12, parent) { setCachedLook(true); }
};

} // namespace

// Builds the fixed frame of the page. Tiles, charts and the waiting page are not made here,
// because their number and text depend on the data; redraw() adds them.
PerformanceView::PerformanceView(AppStore& store, QWidget* parent)
    : QWidget(parent), store_(store), focus_(new FocusWatch(store, this)),
      redraw_(new TurnCoalescer([this] { redraw(); }, this)), renders_(new RenderTableModel(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    // Added to the stack before any waiting page, which is why redraw() can reach the content by
    // index 0.
    auto* column = PerfLook::scrollPage(*stack_, 14);
    content_ = column->parentWidget();
    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    tileRow_ = new QHBoxLayout;
    tileRow_->setSpacing(10);
    header->addLayout(tileRow_);
    note_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, content_);
    // The note is text from the store, so it is shown literally and not parsed as markup.
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    header->addWidget(note_);
    column->addLayout(header);
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(14);
    grid_->setVerticalSpacing(14);
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
    column->addLayout(grid_);

    auto* card = new RendersCard(content_);
    auto* cardColumn = new QVBoxLayout;
    cardColumn->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new ThemedLabel(L10n::tr("Components that render most often", "Компоненты, которые рендерятся чаще всего"),
                                        ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::DemiBold); }, card));
    titleRow->addStretch(1);
    reset_ = new StyledButton(L10n::tr("Reset", "Сбросить"), QString(), OutlineButtonStyle{}, card);
    titleRow->addWidget(reset_);
    cardColumn->addLayout(titleRow);
    auto* caption = new ThemedLabel(L10n::tr("Counted since the tab was opened or reset. Time is the component's own render "
                                             "time, without children.",
                                             "Считается с открытия вкладки или сброса. Время — собственный рендер компонента, "
                                             "без детей."),
                                    ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, card);
    caption->setWordWrap(true);
    cardColumn->addWidget(caption);
    rendersStack_ = new QStackedWidget(card);
    auto* none = new ThemedLabel(L10n::tr("No renders yet", "Пока нет рендеров"), ThemedLabel::secondary(),
                                 [] { return Theme::systemFont(12); }, rendersStack_);
    none->setAlignment(Qt::AlignCenter);
    none->setMinimumHeight(60);
    table_ = new QTableView;
    PanelLists::configure(table_);
    table_->setItemDelegate(new PanelLists::CellDelegate([](const QModelIndex&) { return Theme::text(); }, table_));
    // The model has to be set before the column calls below: without it the header has no sections
    // to resize.
    table_->setModel(renders_);
    table_->setSortingEnabled(true);
    table_->sortByColumn(RenderTableModel::countColumn, Qt::DescendingOrder);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    ThemeFollow::styleSheet(table_->verticalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(); });
    // The name column takes the width that the three fixed columns leave.
    table_->horizontalHeader()->setSectionResizeMode(RenderTableModel::nameColumn, QHeaderView::Stretch);
    table_->setColumnWidth(RenderTableModel::countColumn, 90);
    table_->setColumnWidth(RenderTableModel::msColumn, 90);
    table_->setColumnWidth(RenderTableModel::averageColumn, 100);
    // The average column does not sort: a click there puts the indicator back.
    connect(table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder) {
        // With the table sorted by count, descending, a click on the average header moves the
        // indicator there, and this puts it back on count, descending. Setting it emits the same
        // signal again, but now with a section that is not the average, so the handler ends after
        // one step. front() needs the model's order to hold at least one key.
        if (section == RenderTableModel::averageColumn) {
            const RenderOrder first = renders_->order().front();
            const int back = first.key == RenderOrder::Key::name ? RenderTableModel::nameColumn
                : first.key == RenderOrder::Key::count                ? RenderTableModel::countColumn
                                                                      : RenderTableModel::msColumn;
            table_->horizontalHeader()->setSortIndicator(back, first.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
    });
    // Index 0 is the "No renders yet" label and index 1 the table; redraw() and showsNoRenders()
    // depend on this order.
    rendersStack_->addWidget(none);
    // The table sits on the well tint, 280 high.
    auto* well = new TableWell(rendersStack_);
    auto* wellLayout = new QVBoxLayout(well);
    // The margins of 4 above and below leave the table 272 of the 280.
    wellLayout->setContentsMargins(0, 4, 0, 4);
    // The table was created without a parent; adding it to this layout makes it a child of the
    // well.
    wellLayout->addWidget(table_);
    well->setFixedHeight(280);
    rendersStack_->addWidget(well);
    cardColumn->addWidget(rendersStack_);
    card->setContent(cardColumn);
    column->addWidget(card);
    column->addStretch(1);

    connect(reset_, &QAbstractButton::clicked, &store_, &AppStore::resetRenderStats);
    // Measurements of other devices are ignored, since the page shows only the focused one. The
    // dirty flag stays untouched here, so new points do not refill the table.
    connect(&store_, &AppStore::perfChanged, this, [this](const QUuid& device) {
        if (focus_->id() == device)
            redraw_->request();
    });
    // The table is sorted again only when its figures changed.
    connect(&store_, &AppStore::renderStatsChanged, this, [this](const QUuid& device) {
        if (focus_->id() == device) {
            rendersDirty_ = true;
            redraw_->request();
        }
    });
    connect(&store_, &AppStore::perfNoteChanged, redraw_, &TurnCoalescer::request);
    // Another device may have different renders, so the table must be refilled even if no render
    // figures arrived.
    connect(focus_, &FocusWatch::changed, this, [this] {
        rendersDirty_ = true;
        redraw_->request();
    });
    // showEvent() starts measuring for the device focused at that moment. When the focus moves on
    // while the page is visible, measuring has to be started again; a hidden page leaves it alone.
    connect(focus_, &FocusWatch::idChanged, this, [this] {
        if (isVisible())
            store_.startPerf();
    });
    // Gives the page a valid state before the first signal; it needs the widgets and layouts
    // created above.
    redraw();
}

void PerformanceView::flush()
{
    redraw_->flush();
}

bool PerformanceView::showsEmptyState() const
{
    return stack_->currentWidget() == empty_;
}

bool PerformanceView::showsNoRenders() const
{
    return rendersStack_->currentIndex() == 0;
}

std::vector<std::pair<int, MetricChart*>> PerformanceView::charts() const
{
    // Follows order_, the order in the grid, and not the key order of charts_. at() relies on each
    // number in order_ having a chart, which redraw() ensures by updating both in the same run.
    std::vector<std::pair<int, MetricChart*>> out;
    for (int number : order_)
        out.emplace_back(number, charts_.at(number));
    return out;
}

void PerformanceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events, such as restoring a minimised window, are skipped here and in
    // hideEvent(), so minimising the window does not stop the measuring.
    if (!event->spontaneous())
        store_.startPerf();
}

void PerformanceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        store_.stopPerf();
}

void PerformanceView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BandedPaint::fill(p, rect(), PerfLook::well());
}

void PerformanceView::redraw()
{
    // This run covers whatever was requested so far, so a queued redraw is dropped.
    redraw_->cancel();
    // Shared empty lists let js and native point at something valid when there is no device or it
    // has no samples, without copying the store's vectors.
    static const std::vector<PerfJS> noJS;
    static const std::vector<PerfNative> noNative;
    const std::optional<Device> device = store_.focusDevice();
    const std::vector<PerfJS>* js = &noJS;
    const std::vector<PerfNative>* native = &noNative;
    if (device) {
        if (const auto it = store_.perfJS().find(device->id); it != store_.perfJS().end())
            js = &it->second;
        if (const auto it = store_.perfNative().find(device->id); it != store_.perfNative().end())
            native = &it->second;
    }

    // One kind of sample is enough to show the page. This branch returns before the render part,
    // so rendersDirty_ stays set and the table is filled once measurements arrive.
    if (js->empty() && native->empty()) {
        const QString hint = store_.perfNote().isEmpty()
            ? L10n::tr("They need client 0.2.1 or newer.", "Нужен клиент 0.2.1 или новее.")
            : store_.perfNote();
        // The page is rebuilt only for a new hint, because redraws can come often while it waits.
        if (!empty_ || hint != emptyHint_) {
            auto* state = new EmptyState(Symbols::name("speedometer"),
                                         L10n::tr("Waiting for measurements from the app", "Ждём замеров от приложения"),
                                         hint, QStringLiteral("performance"), stack_);
            if (empty_) {
                // removeWidget() only takes the page out of the stack and does not delete it,
                // hence the separate deleteLater().
                stack_->removeWidget(empty_);
                empty_->deleteLater();
            }
            empty_ = state;
            emptyHint_ = hint;
            stack_->addWidget(empty_);
        }
        stack_->setCurrentWidget(empty_);
        return;
    }
    stack_->setCurrentIndex(0);

    const bool web = device && PerformanceModel::isWeb(*device);
    const std::vector<PerfTile> tiles = PerformanceModel::tiles(web, *js, *native);
    // Tile titles are given only at construction. A different number of tiles, or a change between
    // web and other devices, therefore needs new widgets; otherwise only the values are replaced.
    if (tiles.size() != tiles_.size() || web != tilesWeb_) {
        // Deleting a widget also takes it out of tileRow_, so the new tiles start from an empty
        // row.
        for (StatTile* tile : tiles_)
            delete tile;
        tiles_.clear();
        for (const PerfTile& t : tiles) {
            auto* tile = new StatTile(t.title, t.value, t.empty, content_);
            tileRow_->addWidget(tile);
            tiles_.push_back(tile);
        }
        tilesWeb_ = web;
    } else {
        for (std::size_t i = 0; i < tiles.size(); ++i)
            tiles_[i]->setValue(tiles[i].value, tiles[i].empty);
    }
    // An empty note is hidden and takes no room. Without measurements the same text serves as the
    // hint of the waiting page instead.
    note_->setVisible(!store_.perfNote().isEmpty());
    note_->setText(store_.perfNote());

    // Charts keep their widgets while they stay, so a hover survives new points.
    std::vector<PerfChart> wanted = PerformanceModel::charts(web, *js, *native);
    std::vector<int> order;
    for (PerfChart& c : wanted) {
        order.push_back(c.number);
        // A reference into the map: a number seen for the first time gets a null entry, and the
        // assignment below stores the new chart there.
        MetricChart*& chart = charts_[c.number];
        if (!chart)
            chart = new MetricChart(content_);
        chart->setInputs(c.title, std::move(c.points), c.minTop, c.format, c.series);
    }
    // Charts no longer wanted are deleted. If charts 1, 2 and 3 exist and 1, 2 and 4 are wanted, 4
    // has just been created and 3 goes here. erase() returns the next iterator, so the loop
    // advances itself only when it keeps a chart.
    for (auto it = charts_.begin(); it != charts_.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            delete it->second;
            it = charts_.erase(it);
        } else {
            ++it;
        }
    }
    // A new chart always changes the order, so this branch also places it in the grid for the
    // first time. Kept charts are taken out first and then laid out two to a row: for 1, 2, 4 the
    // cells are (0,0), (0,1) and (1,0).
    if (order != order_) {
        for (int number : order)
            grid_->removeWidget(charts_[number]);
        for (std::size_t i = 0; i < order.size(); ++i)
            grid_->addWidget(charts_[order[i]], int(i / 2), int(i % 2));
        order_ = order;
    }

    if (rendersDirty_) {
        rendersDirty_ = false;
        // Stays empty when the device is missing or has no renders, which clears the rows of the
        // device shown before.
        std::vector<RenderStat> renders;
        if (device)
            if (const auto it = store_.renderStats().find(device->id); it != store_.renderStats().end())
                for (const auto& [name, stat] : it->second)
                    renders.push_back(stat);
        renders_->setRenders(std::move(renders));
    }
    // Checked on each run that shows the content, after the model is filled, so the label and the
    // table swap as soon as the row count reaches or leaves zero.
    rendersStack_->setCurrentIndex(renders_->rowCount() == 0 ? 0 : 1);
}

} // namespace mirelto
