/*
 * Builds a three-pane page of connections, frames and frame detail, and keeps the panes in step.
 * The frame model holds the filters: a picked connection, a direction or typed text ends in one of
 * its setters, and the chosen connection is read back from it, not stored here. New connections,
 * model resets and a changed frame selection lead to refresh(), which picks the page of each
 * stack. Selecting a connection row in code is guarded by syncing_, so the list's own signal does
 * not feed the choice back into the model.
 */
#include "network/views/WebSocketView.h"

#include "localisation/L10n.h"
#include "network/WsConnectionsModel.h"
#include "network/WsFramesModel.h"
#include "network/views/RowMenuList.h"
#include "network/views/WsFrameDetail.h"
#include "network/views/WsRowDelegates.h"
#include "panels/PanelClipboard.h"
#include "panels/views/KeptSelection.h"
#include "panels/views/LiveList.h"
#include "panels/views/PanelLists.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SegmentedPills.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

// Compares the whole string, case included: "open" gives green, while "Open" or an empty state
// falls through to gray.
QColor WebSocketView::stateColor(const QString& state)
{
    if (state == u"open")
        return Theme::green();
    if (state == u"error")
        return Theme::red();
    if (state == u"connecting")
        return Theme::orange();
    return Theme::gray();
}

WebSocketView::WebSocketView(AppStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    connections_ = new WsConnectionsModel(store, this);
    frames_ = new WsFramesModel(store, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    filter_ = new FilterBar(L10n::tr("Filter frames", "Фильтр кадров"), this);
    // The option values are the model's own direction constants, so the handler below passes the
    // picked value on without mapping it.
    direction_ = new SegmentedPills({{WsFramesModel::all, L10n::tr("All", "Все")},
                                     {WsFramesModel::out, L10n::tr("Sent", "Отправленные")},
                                     {WsFramesModel::in, L10n::tr("Received", "Полученные")}},
                                    WsFramesModel::all, filter_);
    direction_->setDesignWidth(260);
    filter_->addTrailing(direction_);
    column->addWidget(filter_);
    column->addWidget(new GlassDivider(this));

    stack_ = new QStackedWidget(this);
    // Added first, so it is page 0; the splitter added further down is page 1. refresh() and
    // showsEmptyState() rely on these numbers.
    stack_->addWidget(new EmptyState(
        Symbols::name("point.3.connected.trianglepath.dotted"),
        L10n::tr("No WebSocket connections yet", "WebSocket-соединений пока нет"),
        L10n::tr("Connections opened by the app after mirelto.connect() show up here.",
                 "Соединения, которые приложение откроет после mirelto.connect(), появятся здесь."),
        QStringLiteral("websocket"), stack_));
    split_ = PanelLists::split(stack_);

    connectionList_ = new QListView(split_);
    connectionList_->setModel(connections_);
    connectionList_->setItemDelegate(new WsConnectionDelegate(connectionList_));
    PanelLists::configure(connectionList_);
    connectionList_->setMinimumWidth(200);

    frameList_ = new RowMenuList([this](int row, QWidget* parent) { return menuFor(row, parent); }, split_);
    LiveList::over(frameList_, frames_, this);
    frameList_->setItemDelegate(new WsFrameDelegate(frameList_));
    PanelLists::configure(frameList_);
    frameList_->setMinimumWidth(320);

    detailStack_ = new QStackedWidget(split_);
    detailStack_->setMinimumWidth(260);
    // Page 0 is this note and page 1 the detail, which refresh() and showsDetail() count on.
    detailStack_->addWidget(
        new EmptyState(Symbols::name("text.bubble"), L10n::tr("Select a frame", "Выберите кадр"), QString(),
                       std::nullopt, detailStack_));
    detail_ = new WsFrameDetail(detailStack_);
    detailStack_->addWidget(detail_);

    split_->addWidget(connectionList_);
    split_->addWidget(frameList_);
    split_->addWidget(detailStack_);
    // Extra width goes to the frame list in the middle, while the side panes keep theirs as the
    // window grows.
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setStretchFactor(2, 0);
    // These act as shares: together they ask for 1160 pixels, and the splitter scales them to the
    // width it has.
    split_->setSizes({280, 520, 360});
    stack_->addWidget(split_);
    column->addWidget(stack_, 1);

    connect(filter_, &FilterBar::queryChanged, frames_, &WsFramesModel::setQuery);
    connect(direction_, &SegmentedPills::selectionChanged, this,
            [this](const QVariant& v) { frames_->setDirection(v.toString()); });
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(connectionList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (syncing_)
            return;
        const QModelIndexList picked = connectionList_->selectionModel()->selectedIndexes();
        // A cleared selection is not a choice: the frames keep the connection they are filtered
        // by.
        if (picked.isEmpty())
            return;
        // A row with an empty id stands for no single connection, so it becomes nullopt, not an
        // empty socket name.
        const QString id = picked.front().data(WsConnectionsModel::IdRole).toString();
        setSocket(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    // New connections join the list on top and resets drop the view's
    // selection: show the chosen connection again.
    connect(connections_, &QAbstractItemModel::modelReset, this, &WebSocketView::syncConnectionSelection);
    connect(connections_, &QAbstractItemModel::rowsInserted, this, &WebSocketView::syncConnectionSelection);
    // Slots run in the order they were connected, so the list's selection is restored before
    // refresh() runs.
    connect(connections_, &QAbstractItemModel::modelReset, this, &WebSocketView::refresh);
    connect(connections_, &QAbstractItemModel::rowsInserted, this, &WebSocketView::refresh);

    // The selected frame is kept by its id, and this callback finds the row it has now, as a row
    // number may come to mean another frame.
    selection_ = new KeptSelection(frameList_, WsFramesModel::IdRole,
                                   [this](const QUuid& id) { return frames_->rowOfId(id); }, this);
    connect(selection_, &KeptSelection::changed, this, &WebSocketView::refresh);
    connect(frames_, &QAbstractItemModel::modelReset, this, &WebSocketView::refresh);
    // The models may already hold data whose signals nobody here heard, so bring the list and both
    // stacks up to date once by hand.
    syncConnectionSelection();
    refresh();
}

std::optional<QString> WebSocketView::socket() const
{
    return frames_->socket();
}

// Serves both a click in the list and a call from code. After a click the row is already selected,
// so the sync changes nothing.
void WebSocketView::setSocket(const std::optional<QString>& socket)
{
    frames_->setSocket(socket);
    syncConnectionSelection();
}

// Moves the pills and sets the model as well, so the frames are filtered whether or not
// setSelection() emits its signal.
void WebSocketView::setDirection(const QString& direction)
{
    direction_->setSelection(direction);
    frames_->setDirection(direction);
}

void WebSocketView::setQuery(const QString& query)
{
    // Both sides are set here too: the field shows the text and the model filters by it.
    filter_->setQuery(query);
    frames_->setQuery(query);
}

std::optional<QUuid> WebSocketView::selection() const
{
    return selection_->id();
}

void WebSocketView::select(const QUuid& id)
{
    selection_->select(id);
}

// Selects the row of the connection the frame model is filtered by. syncing_ is up for the whole
// call, so the selectionChanged handler returns early; without it, selecting a row here would call
// setSocket(), which comes back here.
void WebSocketView::syncConnectionSelection()
{
    syncing_ = true;
    QItemSelectionModel* selection = connectionList_->selectionModel();
    if (const std::optional<int> row = connections_->rowOf(frames_->socket())) {
        const QModelIndex i = connections_->index(*row);
        // A row that is already selected is left alone, which spares the view a needless change of
        // current item.
        if (!selection->isSelected(i))
            selection->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        // The chosen connection has no row now: show none as selected, but leave the frame model's
        // filter as it is.
        selection->clearSelection();
    }
    syncing_ = false;
}

bool WebSocketView::showsEmptyState() const
{
    return stack_->currentIndex() == 0;
}

// The detail stack can stay on page 1 while the empty state covers the whole split, so both stacks
// are checked.
bool WebSocketView::showsDetail() const
{
    return !showsEmptyState() && detailStack_->currentIndex() == 1;
}

void WebSocketView::copyFrame(const QString& data)
{
    PanelClipboard::copy(data);
}

// A row outside the list gives an empty menu, not null, so the caller needs no special case. The
// menu is a child of parent.
QMenu* WebSocketView::menuFor(int row, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    if (row < 0 || row >= frames_->rowCount())
        return menu;
    // Read now and captured by value, so Copy still takes this frame if rows move while the menu
    // is open.
    const QString data = frames_->entry(row).data;
    connect(menu->addAction(ApplicationTheme::menuIcon(Symbols::name("doc.on.doc")), L10n::tr("Copy", "Копировать")),
            &QAction::triggered, menu, [data] { copyFrame(data); });
    return menu;
}

void WebSocketView::refresh()
{
    stack_->setCurrentIndex(connections_->visibleCount() == 0 ? 0 : 1);
    // Also runs when the selection has not changed; setFrame() then renews the header but does not
    // read the same body again.
    if (const std::optional<int> row = selection_->row()) {
        detail_->setFrame(frames_->entry(*row));
        detailStack_->setCurrentIndex(1);
    } else {
        detailStack_->setCurrentIndex(0);
    }
}

} // namespace mirelto
