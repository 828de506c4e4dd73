/*
 * Builds the logs page and connects its filter bar, list and store. Filter choices go to the
 * model, whose rows reach the list through a LiveList that holds the reading position while Follow
 * is off. With Follow on, appended batches instead request one scroll to the newest row per frame.
 * The native logs box works the other way round from a usual one: a click sends a command, and the
 * store's state decides what the box shows.
 */
#include "panels/views/LogsView.h"

#include "localisation/L10n.h"
#include "panels/LogsModel.h"
#include "panels/PanelClipboard.h"
#include "ui/FrameClock.h"
#include "panels/views/LiveList.h"
#include "panels/views/LogRowDelegate.h"
#include "panels/views/PanelLists.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SegmentedPills.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

// Without a current row, Ctrl+C falls through to the base class like the other keys, which keeps
// its navigation working.
void LogListView::keyPressEvent(QKeyEvent* event)
{
    // The rows are painted, their text not selectable: Ctrl+C copies the
    // current line's message.
    if (event->matches(QKeySequence::Copy) && currentIndex().isValid()) {
        PanelClipboard::copy(currentIndex().data().toString());
        return;
    }
    QListView::keyPressEvent(event);
}

LogsView::LogsView(AppStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    model_ = new LogsModel(store, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    filter_ = new FilterBar(L10n::tr("Filter logs", "Фильтр логов"), this);
    level_ = new SegmentedPills({{QStringLiteral("all"), L10n::tr("All", "Все")},
                                 {QStringLiteral("warn"), L10n::tr("Warnings", "Предупреждения")},
                                 {QStringLiteral("error"), L10n::tr("Errors", "Ошибки")}},
                                QStringLiteral("all"), filter_);
    level_->setDesignWidth(280);
    source_ = new SegmentedPills({{QStringLiteral("all"), L10n::tr("All sources", "Все")},
                                  {QStringLiteral("js"), QStringLiteral("JS")},
                                  {QStringLiteral("native"), L10n::tr("Native", "Нативные")}},
                                 QStringLiteral("all"), filter_);
    source_->setDesignWidth(200);
    native_ = new QCheckBox(L10n::tr("Native logs", "Нативные логи"), filter_);
    follow_ = new QCheckBox(L10n::tr("Follow", "Следить"), filter_);
    follow_->setChecked(true);
    for (QCheckBox* box : {native_, follow_}) {
        box->setCursor(Qt::PointingHandCursor);
        GlassPaint::applyPalette(box);
    }
    filter_->addTrailing(level_);
    filter_->addTrailing(source_);
    filter_->addTrailing(native_);
    filter_->addTrailing(follow_);
    column->addWidget(filter_);
    column->addWidget(new GlassDivider(this));

    stack_ = new QStackedWidget(this);
    // The note is added first and the list second; the page indexes 0 and 1 used further down
    // depend on this order.
    stack_->addWidget(new EmptyNote(L10n::tr("No logs yet", "Логов пока нет"), Symbols::name("tray"),
                                    QStringLiteral("logs"), stack_));
    list_ = new LogListView(stack_);
    delegate_ = new LogRowDelegate(list_);
    // This also sets the model on the list, so there is no setModel call here. LiveList has to
    // connect to the model before the view does, and a setModel ahead of this line would break
    // that order.
    live_ = LiveList::over(list_, model_, this);
    // Asked anew at each settling, so a change of the box takes effect without telling LiveList.
    live_->setFollowing([this] { return follow_->isChecked(); });
    list_->setItemDelegate(delegate_);
    PanelLists::configure(list_);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    stack_->addWidget(list_);
    column->addWidget(stack_, 1);

    connect(filter_, &FilterBar::queryChanged, model_, &LogsModel::setQuery);
    connect(level_, &SegmentedPills::selectionChanged, this,
            [this](const QVariant& v) { model_->setLevel(v.toString()); });
    connect(source_, &SegmentedPills::selectionChanged, this,
            [this](const QVariant& v) { model_->setSource(v.toString()); });
    // Connected to clicked and not toggled: refreshNative calls setChecked, which emits toggled,
    // and would otherwise send commands back to the app when the state merely changed.
    connect(native_, &QCheckBox::clicked, this, &LogsView::nativeClicked);

    connect(list_, &QAbstractItemView::doubleClicked, this, &LogsView::toggleExpanded);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // No menu is made for a point below the last row. The menu deletes itself on closing, as
        // popup returns at once and nothing here keeps the pointer.
        if (QMenu* menu = menuFor(list_->indexAt(at), this)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // For a scroll area the requested position is in viewport coordinates, so it is mapped
            // through the viewport and not the list.
            menu->popup(list_->viewport()->mapToGlobal(at));
        }
    });

    // Following takes in a frame's lines at once.
    followLater_ = new FrameUpdate([this] { followNewest(); }, this);
    connect(model_, &FeedFilterModel::appendedBatch, this, [this] {
        if (follow_->isChecked())
            followLater_->request();
    });
    // Without following, lines dropping from the front must not move what
    // the user reads.
    connect(follow_, &QCheckBox::toggled, live_, &LiveList::capture);
    // Frees the delegate's layouts and expanded marks for serials before the first one still held,
    // which would otherwise pile up as old lines drop out.
    connect(model_, &QAbstractItemModel::rowsRemoved, this,
            [this] { delegate_->forgetBefore(model_->list().serial(0)); });
    connect(model_, &QAbstractItemModel::modelReset, this, &LogsView::refreshEmpty);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &LogsView::refreshEmpty);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &LogsView::refreshEmpty);

    connect(&store_, &AppStore::nativeLogsChanged, this, &LogsView::refreshNative);
    connect(&store_, &AppStore::devicesChanged, this, &LogsView::refreshNative);
    connect(&store_, &AppStore::selectedDeviceChanged, this, &LogsView::refreshNative);
    connect(&store_, &AppStore::scopeChanged, this, &LogsView::refreshNative);
    refreshNative();
    refreshEmpty();
}

bool LogsView::showsEmptyNote() const
{
    return stack_->currentIndex() == 0;
}

void LogsView::refreshEmpty()
{
    stack_->setCurrentIndex(model_->rowCount() == 0 ? 0 : 1);
}

// Runs for changes of the devices, the selection or the scope too, because each can change which
// device is in focus. Without a focused device, or with no entry for it, a default state is shown
// and no error.
void LogsView::refreshNative()
{
    const std::optional<Device> focus = store_.focusDevice();
    NativeLogState state;
    if (focus) {
        auto it = store_.nativeLogs().find(focus->id);
        if (it != store_.nativeLogs().end())
            state = it->second;
    }
    native_->setChecked(state.running);
    // A device that has gone away keeps its last known tick but cannot be clicked.
    native_->setEnabled(focus && focus->connected);
    native_->setToolTip(!state.error.isEmpty() ? state.error
                                               : L10n::tr("OSLog on iOS 15+, logcat on Android. Needs the native module.",
                                                          "OSLog на iOS 15+, logcat на Android. Нужен нативный модуль."));
}

void LogsView::nativeClicked(bool checked)
{
    // The click has already flipped the box, so checked is the state asked for: ticking it sends
    // "nlog.start", and the refresh below puts the box back to the stored state until the app
    // answers.
    store_.send(JSONValue::object({{QStringLiteral("t"), checked ? QStringLiteral("nlog.start")
                                                                 : QStringLiteral("nlog.stop")}}));
    // The box shows what the app reports, not the click: it follows once
    // "nlog.status" arrives.
    refreshNative();
}

// Runs at the frame's tick, later than the request, so the rows may have gone or Follow been
// switched off in between; both are checked again.
void LogsView::followNewest()
{
    const int rows = model_->rowCount();
    if (rows == 0 || !follow_->isChecked())
        return;
    // The order matters: the view may have forgotten its row positions after the insertion, and
    // the last rows need their real heights before the scroll, or the list would stop short of the
    // end once they grew.
    list_->layoutNow();
    list_->measureBottom();
    list_->scrollTo(model_->index(rows - 1), QAbstractItemView::PositionAtBottom);
}

// The state is looked up by serial, so the right line toggles even if its row number has changed
// since it was last expanded.
void LogsView::toggleExpanded(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const qint64 serial = model_->serialAt(index.row());
    delegate_->setExpanded(index, !delegate_->isExpanded(serial));
}

// Takes the message from the model's entry, so a collapsed or cut row is still copied in full.
void LogsView::copyLine(const QModelIndex& index) const
{
    if (index.isValid())
        PanelClipboard::copy(model_->entry(index.row()).message);
}

// Returns null for an invalid index; otherwise the caller shows the menu and sees to its deletion.
QMenu* LogsView::menuFor(const QModelIndex& index, QWidget* parent)
{
    if (!index.isValid())
        return nullptr;
    auto* menu = new QMenu(parent);
    // Lines keep arriving while the menu is open. A persistent index follows its row as others
    // drop out before it, and turns invalid if the row itself is removed; copyLine and
    // toggleExpanded then do nothing.
    const QPersistentModelIndex row(index);
    menu->addAction(Symbols::icon(QStringLiteral("doc.on.doc"), Theme::text()), L10n::tr("Copy", "Скопировать"), this,
                    [this, row] { copyLine(row); });
    const bool expanded = delegate_->isExpanded(model_->serialAt(index.row()));
    menu->addAction(Symbols::icon(expanded ? Symbols::name("chevron.up") : Symbols::name("chevron.down"),
                                  Theme::text()),
                    expanded ? L10n::tr("Collapse", "Свернуть") : L10n::tr("Expand", "Развернуть"), this,
                    [this, row] { toggleExpanded(row); });
    return menu;
}

} // namespace mirelto
