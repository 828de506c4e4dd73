/*
 * Builds the page of one plugin and keeps it in step with its PluginModel. The constructor creates
 * the models, then the header, a stack of three pages and the connections, and ends with a
 * refresh. Changes of selection, mode, record, gathered rows or snapshot all lead to refresh,
 * which reads the current state again and decides what is visible instead of applying single
 * changes. User actions go the other way: Clear and the plugin's actions call the store.
 */
#include "panels/views/PluginView.h"

#include "localisation/L10n.h"
#include "panels/CommandListModel.h"
#include "panels/PanelClipboard.h"
#include "panels/PluginModel.h"
#include "panels/views/CommandDelegate.h"
#include "panels/views/JSONTreeView.h"
#include "panels/views/KeptSelection.h"
#include "panels/views/LiveList.h"
#include "panels/views/PanelLists.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/Pretty.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/SelectionPlate.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The time column: 92 points, or what its text needs in the code font.
int timeColumn()
{
    // The sample is formatted with the current millisecond setting, so the width fits the form in
    // which times are shown.
    const QDateTime sample(QDate(2000, 1, 1), QTime(12, 59, 59, 999));
    const int text = QFontMetrics(Theme::monoFont(12)).horizontalAdvance(
        Pretty::formatter(Theme::settings().showMs()).format(sample));
    // CellDelegate takes 12 of the 14 for its insets, 8 on the left and 4 on the right. A text 70
    // wide stays at 92, while one 100 wide makes the column 114.
    return std::max(92, text + 14);
}

} // namespace

PluginView::PluginView(AppStore& store, const QString& pluginID, QWidget* parent)
    : QWidget(parent), store_(store), pluginID_(pluginID)
{
    // The model comes first because the title label and the data tree read from it while they are
    // built.
    model_ = new PluginModel(store, pluginID, this);
    actions_ = new CommandListModel(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(12, 10, 12, 10);
    headerColumn->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    title_ = new ThemedLabel(model_->title(), ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::Bold); },
                             header);
    title_->setTextFormat(Qt::PlainText);
    mode_ = new SegmentedPills({{0, L10n::tr("Events", "События")}, {1, L10n::tr("Data", "Данные")}}, 0, header);
    mode_->setFixedWidth(180);
    clear_ = new StyledButton(L10n::tr("Clear", "Очистить"), QString(), GlassButtonStyle{28}, header);
    titleRow->addWidget(title_);
    titleRow->addWidget(mode_);
    titleRow->addStretch(1);
    titleRow->addWidget(clear_);
    headerColumn->addLayout(titleRow);
    actionsList_ = new QListView(header);
    actionsList_->setModel(actions_);
    auto* commandDelegate = new CommandDelegate({true, 140, false}, actionsList_);
    actionsList_->setItemDelegate(commandDelegate);
    actionsList_->setFlow(QListView::LeftToRight);
    actionsList_->setWrapping(false);
    actionsList_->setSpacing(0);
    actionsList_->setFrameShape(QFrame::NoFrame);
    actionsList_->setSelectionMode(QAbstractItemView::NoSelection);
    actionsList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    actionsList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    actionsList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    actionsList_->setFixedHeight(CommandDelegate::height + 10);
    actionsList_->viewport()->setAutoFillBackground(false);
    actionsList_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    headerColumn->addWidget(actionsList_);
    column->addWidget(header);
    column->addWidget(new GlassDivider(this));

    body_ = new QStackedWidget(this);
    // The order of the addWidget calls on body_ sets the page numbers that refresh and body use:
    // data is 0, events 1 and the empty note 2. The tree is built with an empty JSONValue when
    // there is no snapshot yet; refreshSnapshot fills it later.
    dataTree_ = new JSONTreeView(model_->title(), model_->snapshot().value_or(JSONValue()), body_);
    body_->addWidget(dataTree_);

    events_ = new QWidget(body_);
    auto* eventsColumn = new QVBoxLayout(events_);
    eventsColumn->setContentsMargins(0, 0, 0, 0);
    eventsColumn->setSpacing(0);
    filter_ = new FilterBar(L10n::tr("Filter events", "Фильтр событий"), events_);
    count_ = new ThemedLabel(QStringLiteral("0"), ThemedLabel::secondary(), [] { return Theme::systemFont(12); },
                             filter_);
    filter_->addTrailing(count_);
    eventsColumn->addWidget(filter_);
    eventsColumn->addWidget(new GlassDivider(events_));
    split_ = PanelLists::split(events_);
    table_ = new QTableView(split_);
    // The list gets two lookups, from a row to its event's id and from an id back to a row. Ids
    // are used because row numbers can shift as events arrive; `near` is passed on to the model's
    // search.
    auto* live = new LiveList(table_, model_,
                              {[this](int row) { return QVariant(model_->event(row).id); },
                               [this](const QVariant& id, int near) { return model_->rowOfId(id.toUuid(), near); }},
                              this);
    // The model has taken the store's change in by then: it listened first.
    connect(&store_, &AppStore::pluginEventsChanged, live, &LiveList::changed);
    // The time column in the secondary colour, the others in the primary one.
    table_->setItemDelegate(new PanelLists::CellDelegate(
        [](const QModelIndex& i) { return i.column() == 0 ? Theme::secondaryText() : Theme::text(); }, table_));
    table_->setMinimumWidth(360);
    PanelLists::configure(table_);
    QHeaderView* columns = table_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Stretch);
    // The columns share the width equally except the first, which is fixed at the width of a time.
    // It is set again after each model reset, since the columns may then be others, and the count
    // is checked because section 0 does not exist in a table without columns.
    const auto sizeTime = [this, columns] {
        if (model_->columnCount() > 0) {
            columns->setSectionResizeMode(0, QHeaderView::Fixed);
            columns->resizeSection(0, timeColumn());
        }
    };
    connect(model_, &QAbstractItemModel::modelReset, this, sizeTime);
    sizeTime();

    rowPane_ = new QWidget(split_);
    rowPane_->setMinimumWidth(300);
    auto* paneColumn = new QVBoxLayout(rowPane_);
    paneColumn->setContentsMargins(0, 0, 0, 0);
    paneColumn->setSpacing(0);
    rowTree_ = new JSONTreeView(rowPane_);
    paneColumn->addWidget(rowTree_, 1);
    paneColumn->addWidget(new GlassDivider(rowPane_));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 8, 10, 8);
    bar->addStretch(1);
    copy_ = new StyledButton(L10n::tr("Copy JSON", "Скопировать JSON"), QString(), GlassButtonStyle{28}, rowPane_);
    bar->addWidget(copy_);
    paneColumn->addLayout(bar);
    // Both widgets already have the splitter as parent; adding them in this order puts the table
    // first and the detail pane after it, which the indexes in the stretch factor and the sizes
    // rely on.
    split_->addWidget(table_);
    split_->addWidget(rowPane_);
    // Extra width goes to the table, while the detail pane keeps its size when the window grows.
    split_->setStretchFactor(0, 1);
    split_->setSizes({520, 340});
    eventsColumn->addWidget(split_, 1);
    body_->addWidget(events_);
    body_->addWidget(new EmptyNote(L10n::tr("No events yet. Call plugin.event(...) or plugin.set(...) in the app.",
                                            "Событий пока нет. Вызовите в приложении plugin.event(...) или "
                                            "plugin.set(...)."),
                                   Symbols::name("tray"), QStringLiteral("plugins"), body_));
    column->addWidget(body_, 1);

    // The selection is tied to an event's id, and the lookup turns the id into its present row.
    // Callers therefore ask row() each time and do not store the number.
    selection_ = new KeptSelection(table_, PluginModel::IdRole, [this](const QUuid& id) { return model_->rowOfId(id); },
                                   this);
    connect(filter_, &FilterBar::queryChanged, model_, &PluginModel::setQuery);
    connect(mode_, &SegmentedPills::selectionChanged, this, [this](const QVariant& v) {
        modeValue_ = v.toInt();
        refresh();
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] { store_.clearPlugin(pluginID_); });
    connect(copy_, &QAbstractButton::clicked, this, [this] {
        // The row is looked up at the moment of the click; without a selected row nothing is
        // copied.
        if (const std::optional<int> row = selection_->row())
            PanelClipboard::copy(PluginModel::text(model_->event(*row).row, QStringLiteral("value")));
    });
    connect(commandDelegate, &CommandDelegate::runRequested, this, [this](const QModelIndex& i) { runAction(i.row()); });
    connect(selection_, &KeptSelection::changed, this, &PluginView::refresh);
    connect(model_, &PluginModel::gatheredChanged, this, &PluginView::refresh);
    connect(model_, &PluginModel::recordChanged, this, &PluginView::refresh);
    // A new snapshot takes the longer way through refreshSnapshot, because the tree needs its new
    // value before refresh may bring its page forward.
    connect(model_, &PluginModel::snapshotChanged, this, &PluginView::refreshSnapshot);
    refresh();
}

// Runs the action at `row` with the argument that the command list holds under the action's name.
// The row must exist in actions_, since it is not checked here.
void PluginView::runAction(int row)
{
    const CommandInfo& action = actions_->command(row);
    store_.runPlugin(pluginID_, action.name, actions_->arg(action.name));
}

PluginView::Body PluginView::body() const
{
    switch (body_->currentIndex()) {
    case 0:
        return Body::data;
    case 1:
        return Body::events;
    default:
        return Body::empty;
    }
}

bool PluginView::showsRowDetail() const
{
    // isVisibleTo asks whether the pane would show if this page did, so the answer is also right
    // while the page itself is hidden.
    return body() == Body::events && rowPane_->isVisibleTo(this);
}

void PluginView::refreshSnapshot()
{
    // Without a snapshot the tree keeps its old value. That value is not seen, because refresh
    // does not choose the data page when there is no data.
    if (const std::optional<JSONValue>& data = model_->snapshot()) {
        dataTree_->setLabel(model_->title());
        dataTree_->setValue(*data);
    }
    refresh();
}

// Brings the header, the page shown and the detail pane in line with the models. It may run at any
// time after construction and as often as wanted, as it derives everything from the present state.
void PluginView::refresh()
{
    // gatheredCount decides whether there are events to show or clear; the label further down
    // shows rowCount, the number of rows in the table. Keep the two apart.
    const bool rows = model_->gatheredCount() > 0;
    const bool data = model_->snapshot().has_value();
    title_->setText(model_->title());
    // The pills offer a choice only when there are both events and a snapshot; with one of them
    // the page follows from what exists.
    mode_->setVisible(rows && data);
    clear_->setVisible(rows);
    const std::optional<PluginInfo>& record = model_->record();
    actions_->setCommands(record ? record->actions : std::vector<CommandInfo>{});
    actionsList_->setVisible(record && !record->actions.empty());
    // The chosen mode is a wish, not a command. With mode 1 and a snapshot the data page shows;
    // with mode 1 and events alone the events page does; with mode 0 and a snapshot alone the data
    // page still does. modeValue_ is left as it is, so the choice takes effect again once a
    // snapshot is back.
    if (modeValue_ == 1 && data)
        body_->setCurrentIndex(0);
    else if (rows)
        body_->setCurrentIndex(1);
    else if (!data)
        body_->setCurrentIndex(2);
    else
        body_->setCurrentIndex(0);
    count_->setText(QString::number(model_->rowCount()));
    const std::optional<int> row = selection_->row();
    rowPane_->setVisible(row.has_value());
    if (row) {
        const PluginEvent& e = model_->event(*row);
        // refresh runs for many reasons, so the tree is reset only when another event is selected;
        // otherwise it would be rebuilt under the reader with each arriving event. shownRow_
        // outlives a lost selection, and selecting the same event again finds its tree as it was.
        if (shownRow_ != e.id) {
            shownRow_ = e.id;
            rowTree_->reset(QStringLiteral("$"), e.row);
        }
    }
}

} // namespace mirelto
