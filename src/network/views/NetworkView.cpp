/*
 * Builds the network page and keeps the table, the inspector and the sheets in step with one
 * selected request id. Clicks, arrow keys and requests from other pages end in select(), which
 * marks the row, refreshes the inspector and then emits selectionChanged. The inspector looks the
 * id up in the store rather than in the filtered rows, so a request hidden by the filter stays
 * open. Changes to the model come back through refreshContent and refreshInspector, and anything
 * that affects the pane's width goes through layoutInspector.
 */
#include "network/views/NetworkView.h"

#include "app/views/GlobalActions.h"
#include "app/views/ToolHeader.h"
#include "localisation/L10n.h"
#include "network/RequestTableModel.h"
#include "network/views/HarExportPanel.h"
#include "network/views/InspectorHandle.h"
#include "network/views/NetFilterBar.h"
#include "network/views/NetHeaderRow.h"
#include "network/views/NetRowDelegate.h"
#include "network/views/NetInspector.h"
#include "network/views/NetTableView.h"
#include "network/views/ComposeSheet.h"
#include "network/views/RequestMenu.h"
#include "network/views/RuleEditorSheet.h"
#include "network/views/ShareImageSheet.h"
#include "store/AppStore.h"
#include "ui/LineText.h"
#include "ui/Symbols.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassCard.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/StyledButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

// The model comes first, since the header row and the table take a reference to it. The widgets
// belong to their Qt parents, so nothing is deleted by hand. The signals are connected once the
// widgets stand, and the first refresh runs last.
NetworkView::NetworkView(AppStore& store, MenuCommands commands, QWidget* parent)
    : QWidget(parent), store_(store), model_(new RequestTableModel(store, this))
{
    // Set here so that the HAR button has a saver from the start; setHarSaver can replace it
    // later, because the click handler reads the member at each click.
    harSaver_ = [](QWidget* parent, const std::vector<NetEntry>& entries) { HARExport::save(parent, entries); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);

    header_ = new ToolHeader(L10n::tr("Network", "Сеть"), Symbols::name("arrow.up.arrow.down"),
                             new GlobalActions(store_, std::move(commands)), this);
    filters_ = new NetFilterBar(header_);
    // The bar is added with a stretch factor, so without this limit it would spread over the free
    // room in the header.
    filters_->setMaximumWidth(filters_->sizeHint().width());
    header_->middle()->addWidget(filters_, 1, Qt::AlignVCenter);

    inspectorButton_ = new StyledButton(QString(), Symbols::name("sidebar.right"), GlassIconButtonStyle{30, true}, header_);
    inspectorButton_->setToolTip(L10n::tr("Show or hide the inspector", "Показать или скрыть инспектор"));
    inspectorButton_->setAccessibleName(inspectorButton_->toolTip());
    connect(inspectorButton_, &QAbstractButton::clicked, this, [this] { setInspectorShown(!showInspector_); });
    header_->actions()->addWidget(inspectorButton_);
    har_ = new StyledButton(QStringLiteral("HAR"), Symbols::name("square.and.arrow.down"), AccentGlassButtonStyle{30},
                            header_);
    har_->setToolTip(L10n::tr("Export shown requests as HAR", "Экспортировать показанные запросы в HAR"));
    connect(har_, &QAbstractButton::clicked, this, [this] {
        if (model_->rowCount() > 0)
            harSaver_(this, model_->visibleEntries());
    });
    header_->actions()->addWidget(har_);
    column->addWidget(header_);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addLayout(row, 1);

    listCard_ = new GlassCard(18, true, this);
    // layoutInspector subtracts this minimum when it works out how much room the pane may take.
    listCard_->setMinimumWidth(360);
    listCard_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* list = new QVBoxLayout(listCard_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    headerRow_ = new NetHeaderRow(*model_, listCard_);
    list->addWidget(headerRow_);
    list->addWidget(new GlassDivider(listCard_));
    content_ = new QStackedWidget(listCard_);
    table_ = new NetTableView(*model_, content_);
    noRequests_ = new EmptyNote(L10n::tr("No requests yet", "Запросов пока нет"), Symbols::name("tray"),
                                QStringLiteral("network"), content_);
    noMatches_ = new EmptyNote(L10n::tr("Nothing matches the filter", "Ничего не подходит под фильтр"),
                               Symbols::name("tray"), QStringLiteral("notfound"), content_);
    content_->addWidget(table_);
    content_->addWidget(noRequests_);
    content_->addWidget(noMatches_);
    list->addWidget(content_, 1);
    row->addWidget(listCard_, 1);

    // The handle keeps no width of its own: it reads the page's value and hands back a new one,
    // which setInspectorWidth clamps.
    handle_ = new InspectorHandle([this] { return inspectorWidth_; }, [this](double w) { setInspectorWidth(w); }, this);
    row->addWidget(handle_);
    inspector_ = new GlassCard(18, true, this);
    inspector_->setFixedWidth(int(inspectorWidth_));
    inspector_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Left empty here; refreshInspector adds the note and, once a request is found, the inspector.
    new QVBoxLayout(inspector_);
    inspector_->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(inspector_);

    connect(filters_, &NetFilterBar::filterEdited, model_, &RequestTableModel::setFilter);
    connect(table_, &NetTableView::layoutWidthChanged, headerRow_, &NetHeaderRow::setLayoutWidth);
    connect(table_, &NetTableView::rowClicked, this, [this](int r) {
        // The row number is turned into an id at once, because rows shift as requests arrive while
        // an id stays with its request.
        if (const NetEntry* e = model_->entry(r))
            select(e->id);
    });
    connect(table_, &NetTableView::moveRequested, this, &NetworkView::move);
    connect(table_, &NetTableView::menuRequested, this, [this](int r, const QPoint& at) {
        const NetEntry* e = model_->entry(r);
        if (!e)
            return;
        Q_EMIT requestMenuRequested(e->id, at);
        QMenu* menu = requestMenu(*e, this);
        // popup() returns at once and the page is the menu's parent, so without this flag each
        // opened menu would live on until the page goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    // A reset can change whether there are rows at all, so the table or a note is chosen again.
    // The inspector does not depend on the rows.
    connect(model_, &QAbstractItemModel::modelReset, this, &NetworkView::refreshContent);
    connect(model_, &RequestTableModel::rowsUpdated, this, &NetworkView::refreshContent);
    connect(model_, &RequestTableModel::rowsUpdated, this, &NetworkView::refreshInspector);
    connect(&store_, &AppStore::revealRequestChanged, this, &NetworkView::reveal);
    // Lets the arrow keys move through the table while the search field has the focus; see
    // eventFilter.
    filters_->searchField()->lineEdit()->installEventFilter(this);

    refreshContent();
    refreshInspector();
    // Picks up a request that was asked for before this page existed, when there was nothing
    // connected to hear the store's signal.
    reveal();
}

NetworkView::~NetworkView() = default;

EmptyNote* NetworkView::emptyNote() const
{
    // The cast relies on the stack holding nothing but the table and the two notes. A page of
    // another type would need its own check here.
    return content_->currentWidget() == table_ ? nullptr : static_cast<EmptyNote*>(content_->currentWidget());
}

void NetworkView::refreshContent()
{
    QWidget* show = table_;
    // No rows can mean two things: the store has no requests, or it has some and the filter hides
    // them all. Each case has its own note.
    if (model_->rowCount() == 0)
        show = model_->storeEmpty() ? noRequests_ : noMatches_;
    if (content_->currentWidget() != show)
        content_->setCurrentWidget(show);
    har_->setEnabled(model_->rowCount() > 0);
}

// Searches the store from the start on each call and gives null when nothing is selected or the
// request has been dropped. The pointer leads to the store's own entry, so use it right away and
// do not keep it across a change to the store.
const NetEntry* NetworkView::inspected() const
{
    if (!selection_)
        return nullptr;
    for (const NetEntry& e : store_.requests()) {
        if (e.id == *selection_)
            return &e;
    }
    return nullptr;
}

// Runs on each selection and after each row update, so an open request shows its newest state. If
// the request has left the store, the note comes back while selection_ keeps the id.
void NetworkView::refreshInspector()
{
    const NetEntry* e = inspected();
    if (!selectNote_) {
        selectNote_ = new EmptyNote(L10n::tr("Select a request", "Выберите запрос"), Symbols::name("tray"),
                                    QStringLiteral("select"), inspector_);
        selectNote_->setObjectName(QStringLiteral("selectRequest"));
        inspector_->layout()->addWidget(selectNote_);
    }
    // Made when the first request is found and then kept. It gets the same three draft functions
    // as the row menu, so both open the same sheets.
    if (e && !netInspector_) {
        RequestMenu::Drafts drafts{[this](const ComposeDraft& d) { setComposeDraft(d); },
                                   [this](const NetRule& r) { setRuleDraft(r); },
                                   [this](const ShareTarget& t) { setShareTarget(t); }};
        netInspector_ = new NetInspector(store_, std::move(drafts), inspector_);
        netInspector_->setObjectName(QStringLiteral("inspectedRequest"));
        inspector_->layout()->addWidget(netInspector_);
    }
    // One inspector for every request, so its tab stays while the selection moves.
    if (e)
        netInspector_->setEntry(*e);
    selectNote_->setVisible(!e);
    if (netInspector_)
        netInspector_->setVisible(e != nullptr);
    inspectorContent_ = e ? static_cast<QWidget*>(netInspector_) : selectNote_;
    inspectorFound_ = e != nullptr;
    inspectorShows_ = selection_;
    // Must come after inspectorFound_ is set, as both the handle and the width depend on it.
    layoutInspector();
}

// Works out the pane's width from the page's width, and is called whenever the page, the chosen
// width, the found state or the shown state changes.
void NetworkView::layoutInspector()
{
    // Until a request is chosen the pane holds only its note: the table
    // takes the room, and there is nothing to resize.
    handle_->setVisible(showInspector_ && inspectorFound_);
    inspector_->setVisible(showInspector_);
    const double wanted = inspectorFound_ ? inspectorWidth_ : std::min(inspectorWidth_, kIdleWidth);
    // In a narrow window the pane gives way, down to its least width, before
    // it would lie over the table; the width the user chose is kept.
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    // The handle's visibility is set above because it counts here. isVisibleTo gives the right
    // answer even before the page itself is on screen. In a page 640 wide with no request found,
    // the room is 640 - 360 = 280, so the idle pane gets its full 240; at 580 wide the room is
    // 220.
    const int room = width() - margins.left() - margins.right() - listCard_->minimumWidth()
        - (handle_->isVisibleTo(this) ? InspectorHandle::kWidth : 0);
    // The lower bound is the smaller of the wanted width and kMin, so a pane that wants less than
    // kMin is not widened to it. The bound also holds when the room is negative.
    inspector_->setFixedWidth(int(std::max(std::min(wanted, double(room)), std::min(wanted, InspectorHandle::kMin))));
}

void NetworkView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutInspector();
}

QMenu* NetworkView::requestMenu(const NetEntry& entry, QWidget* parent)
{
    RequestMenu::Drafts drafts{[this](const ComposeDraft& d) { setComposeDraft(d); },
                               [this](const NetRule& r) { setRuleDraft(r); },
                               [this](const ShareTarget& t) { setShareTarget(t); }};
    return RequestMenu::make(store_, entry, drafts, parent);
}

void NetworkView::setComposeDraft(const ComposeDraft& draft)
{
    // One sheet at a time: a draft that arrives while the sheet is open is dropped, and the open
    // one keeps what the user has typed.
    if (composeSheet_)
        return;
    compose_ = draft;
    composeSheet_ = new ComposeSheet(store_, draft, this);
    composeSheet_->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet deletes itself on closing, so the pointer is cleared here. Otherwise
    // composeSheet() would dangle and the check above would turn away each later draft.
    connect(composeSheet_, &QDialog::finished, this, [this] {
        composeSheet_ = nullptr;
        compose_.reset();
    });
    // open() does not block, so the code after the call runs while the sheet is still up.
    composeSheet_->open();
}

void NetworkView::setRuleDraft(const NetRule& rule)
{
    if (ruleEditor_)
        return;
    ruleDraft_ = rule;
    // A new rule: nothing is stored unless it is saved.
    ruleEditor_ = new RuleEditorSheet(store_, rule, true, this);
    ruleEditor_->setAttribute(Qt::WA_DeleteOnClose);
    // Saved or cancelled, the draft and the pointer go together, which lets the next rule open.
    connect(ruleEditor_, &QDialog::finished, this, [this] {
        ruleEditor_ = nullptr;
        ruleDraft_.reset();
    });
    ruleEditor_->open();
}

void NetworkView::setShareTarget(const ShareTarget& target)
{
    if (shareSheet_)
        return;
    share_ = target;
    shareSheet_ = new ShareImageSheet(store_, target.entry, this);
    shareSheet_->setAttribute(Qt::WA_DeleteOnClose);
    // Both members are cleared before the signal, so a listener that reads shareTarget() finds it
    // empty.
    connect(shareSheet_, &QDialog::finished, this, [this] {
        shareSheet_ = nullptr;
        share_.reset();
        Q_EMIT shareTargetChanged();
    });
    // Sent once the target and the sheet are set but before the sheet opens, so listeners can
    // already reach both.
    Q_EMIT shareTargetChanged();
    shareSheet_->open();
}

void NetworkView::select(const std::optional<QString>& id)
{
    // Selecting the same id again does nothing and emits nothing. An empty id clears the
    // selection.
    if (id == selection_)
        return;
    selection_ = id;
    table_->setSelectedId(selection_);
    refreshInspector();
    // Emitted last, so listeners see the row marked and the inspector already changed.
    Q_EMIT selectionChanged();
}

void NetworkView::setInspectorShown(bool shown)
{
    // Hiding keeps the selection and the chosen width, so showing the pane again brings both back.
    // The button's style follows the new state.
    showInspector_ = shown;
    layoutInspector();
    inspectorButton_->setStyle(GlassIconButtonStyle{30, shown});
}

void NetworkView::setInspectorWidth(double width)
{
    // This is the width the user wants, held between kMin and kMax. layoutInspector may show less
    // in a narrow window without changing it.
    inspectorWidth_ = std::clamp(width, InspectorHandle::kMin, InspectorHandle::kMax);
    layoutInspector();
}

void NetworkView::move(int step)
{
    // Pending changes are taken in first, so that the step counts from the rows as they now stand
    // and the target row matches entry() and reveal().
    model_->flush();
    const auto target = model_->moveTarget(selection_, step);
    if (!target)
        return;
    if (const NetEntry* e = model_->entry(*target))
        select(e->id);
    // Runs even if select() found the id unchanged, so a selected row that was scrolled away comes
    // back into view.
    table_->reveal(*target);
}

void NetworkView::reveal()
{
    const std::optional<QString> id = store_.revealRequest();
    if (!id)
        return;
    // The request is used up before anything else happens: a nested or later call finds no id and
    // returns, so the filters are cleared once per request.
    store_.setRevealRequest(std::nullopt);
    filters_->setFilter(NetFilter{});
    // The model is set directly too, so its filter is cleared whether or not the bar emits
    // filterEdited for a change made in code.
    model_->setFilter(NetFilter{});
    setInspectorShown(true);
    select(*id);
}

void NetworkView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Takes up a request still waiting in the store when the page comes on screen.
    reveal();
}

bool NetworkView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == filters_->searchField()->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            move(key->key() == Qt::Key_Up ? -1 : 1);
            // Returning true keeps the arrow from the line edit. Arrows with modifiers, and other
            // keys, still reach it for editing.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirelto
