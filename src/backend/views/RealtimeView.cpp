/*
 * Builds the realtime page and keeps it in step with a RealtimeClient. What the user types or
 * picks goes to the client's setters, and the client's change signals lead back to the refresh
 * methods, which write its values into the widgets. The log list shows model_, which reads the
 * client's messages through a filter, while selection_ holds the id from which the detail pane
 * finds its message. The build methods must run before any refresh method, since the refresh
 * methods use the widgets without checking them. The page itself keeps small view state, such as
 * whether to follow the log and which message the detail pane was last filled with.
 */
#include "backend/views/RealtimeView.h"

#include "api/ApiClient.h"
#include "backend/GQLPageRules.h"
#include "backend/RealtimeClient.h"
#include "backend/RealtimeLogModel.h"
#include "backend/RealtimePageRules.h"
#include "backend/views/HeadersPopover.h"
#include "backend/views/NameSheet.h"
#include "backend/views/RealtimeRowDelegate.h"
#include "localisation/FeatureStrings.h"
#include "network/views/BodyView.h"
#include "network/views/RowMenuList.h"
#include "panels/PanelClipboard.h"
#include "panels/TurnCoalescer.h"
#include "panels/views/KeptSelection.h"
#include "panels/views/PanelLists.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/ByteSize.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/FlowRow.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassIconMenu.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/MiniTag.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StatusDot.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Wraps a layout in a plain widget, for places that take widgets, such as a splitter, a stack or
// another row. The widget takes ownership of the layout.
QWidget* host(QWidget* parent, QLayout* layout)
{
    auto* w = new QWidget(parent);
    w->setLayout(layout);
    return w;
}

// The narrowest the address field gets before the controls after it go on
// a line of their own.
constexpr int addressLeast = 200;

QCheckBox* smallCheckBox(const QString& title, QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    box->setFont(Theme::systemFont(11.5));
    box->setCursor(Qt::PointingHandCursor);
    GlassPaint::applyPalette(box);
    return box;
}

} // namespace

// Builds the widgets, then connects the signals, then fills the page by hand. The model comes
// first because buildLog() hands it to the list and the filter controls.
RealtimeView::RealtimeView(RealtimeClient& client, AppStore& store, QWidget* parent)
    : QWidget(parent), client_(client), store_(store)
{
    model_ = new RealtimeLogModel(client_.messages(), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(new GlassDivider(this));

    QSplitter* split = PanelLists::split(this);
    auto* leftColumn = new QVBoxLayout;
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    QWidget* left = host(split, leftColumn);
    // Both parts are created as children of the page; adding them to this layout moves them under
    // the left pane.
    leftColumn->addWidget(buildLog(), 1);
    leftColumn->addWidget(buildComposer());
    left->setMinimumWidth(380);
    QWidget* detail = buildDetail();
    detail->setMinimumWidth(260);
    detail->setMaximumWidth(560);
    split->addWidget(left);
    split->addWidget(detail);
    // Width gained by the window goes to the log. The detail pane starts at about 360 and moves
    // within its 260 to 560 limits when the user drags the handle.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({640, 360});
    column->addWidget(split, 1);
    buildSheet();

    // One slot serves four signals, because refreshForm() compares the text fields and the check
    // box with the client and leaves alone those that already agree.
    connect(&client_, &RealtimeClient::urlChanged, this, &RealtimeView::refreshForm);
    connect(&client_, &RealtimeClient::protoChanged, this, &RealtimeView::refreshForm);
    connect(&client_, &RealtimeClient::autoReconnectChanged, this, &RealtimeView::refreshForm);
    connect(&client_, &RealtimeClient::draftChanged, this, &RealtimeView::refreshForm);
    connect(&client_, &RealtimeClient::headersChanged, this, &RealtimeView::refreshHeaders);
    connect(&client_, &RealtimeClient::stateChanged, this, &RealtimeView::refreshState);
    // A new theme needs the arrow, tags and size label made again in its colours. refreshDetail()
    // stops early when the same message is already shown, so shownDetail_ is reset first to force
    // a full refill.
    connect(&Theme::settings(), &AppearanceSettings::changed, this, [this] {
        GlassPaint::applyPalette(autoReconnect_);
        GlassPaint::applyPalette(followBox_);
        refreshState();
        shownDetail_.reset();
        refreshDetail();
    });

    // The model took the batch in first (it connected first); the follow
    // step and the empty states look once per turn.
    followLater_ = new TurnCoalescer([this] { followLog(); }, this);
    ListFeed* feed = client_.messages().feed();
    connect(feed, &ListFeed::changed, followLater_, &TurnCoalescer::request);
    connect(feed, &ListFeed::changed, this, &RealtimeView::refreshLogShown);
    connect(model_, &QAbstractItemModel::modelReset, this, &RealtimeView::refreshLogShown);
    // Only a drop or a reset can take the shown message away.
    connect(feed, &ListFeed::dropped, this, &RealtimeView::refreshDetail);
    connect(feed, &ListFeed::reset, this, &RealtimeView::refreshDetail);

    // Messages already in the log when the page is made count as seen, so followLog() scrolls for
    // a newer one and not for these.
    if (!client_.messages().empty())
        lastSeen_ = client_.messages().back().id;
    // The signals connected above report later changes only, so the state the client already has
    // is read here once.
    refreshForm();
    refreshHeaders();
    refreshState();
    refreshLogShown();
    refreshDetail();
}

RealtimeView::~RealtimeView() = default;

// Building.

QWidget* RealtimeView::buildToolbar()
{
    // One row while the page is wide enough; a narrow one goes on below
    // rather than squeeze a label.
    auto* row = new FlowRow;
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    QWidget* bar = host(this, row);

    // The pills carry the protocol as an int, and the lambda below casts it back. The placeholder
    // and the composer's visibility follow in refreshForm().
    protoPills_ = new SegmentedPills({{int(RealtimeProtocol::ws), QStringLiteral("WebSocket")},
                                      {int(RealtimeProtocol::sse), QStringLiteral("SSE")}},
                                     int(client_.proto()), bar);
    protoPills_->setDesignWidth(170);
    connect(protoPills_, &SegmentedPills::selectionChanged, this,
            [this](const QVariant& v) { client_.setProto(RealtimeProtocol(v.toInt())); });
    row->addWidget(protoPills_);

    address_ = new GlassField(RealtimePageRules::placeholder(client_.proto()), true, false, bar);
    // textEdited fires for typing but not for setText(), so refreshForm() can write the client's
    // address into the field without it being sent back as an edit.
    connect(address_, &QLineEdit::textEdited, &client_, &RealtimeClient::setUrl);
    // Return toggles even on a blank address: the client says why it refuses.
    connect(address_, &QLineEdit::returnPressed, this, &RealtimeView::toggleConnection);
    row->addFill(address_, addressLeast);

    headersButton_ = new StyledButton(QString(), QStringLiteral("list.bullet.rectangle"), GlassButtonStyle {30}, bar);
    connect(headersButton_, &QAbstractButton::clicked, this, [this] { setShowHeaders(!showHeaders_); });
    row->addWidget(headersButton_);

    popover_ = new HeadersPopover(HeadersPopover::binding(client_), HeadersPopover::lostRows(client_),
                                  QSize(520, 260 + 8), this);
    // The popover can close without going through setShowHeaders(). Clearing the flag here keeps
    // it true to the screen, so the next click on the button opens the popover again.
    connect(popover_, &HeadersPopover::hidden, this, [this] { showHeaders_ = false; });

    autoReconnect_ = smallCheckBox(BL::t("Auto-reconnect", "Автопереподключение"), bar);
    // Unlike textEdited, toggled also fires when refreshForm() changes the box; the client is then
    // given the value it already holds.
    connect(autoReconnect_, &QCheckBox::toggled, &client_, &RealtimeClient::setAutoReconnect);
    row->addWidget(autoReconnect_);

    auto* status = new QHBoxLayout;
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    statusDot_ = new StatusDot(Theme::gray(), bar);
    status->addWidget(statusDot_);
    statusText_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11.5); }, bar);
    statusText_->setObjectName(QStringLiteral("statusText"));
    status->addWidget(statusText_);
    status->addStretch(1);
    QWidget* statusHost = host(bar, status);
    statusHost->setMinimumWidth(90);
    row->addWidget(statusHost);

    // Made without text or icon: refreshState() sets both, as they depend on whether the client is
    // disconnected.
    connectButton_ = new StyledButton(QString(), QString(), AccentGlassButtonStyle {30}, bar);
    connect(connectButton_, &QAbstractButton::clicked, this, &RealtimeView::toggleConnection);
    row->addWidget(connectButton_);
    return bar;
}

// Builds the filter bar and, below it, a stack of three pages: no messages, no match and the list.
// refreshLogShown() picks the page.
QWidget* RealtimeView::buildLog()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* pane = host(this, column);

    filterBar_ = new FilterBar(BL::t("Filter messages", "Фильтр сообщений"), pane);
    directionPills_ = new SegmentedPills({{int(RealtimeLogModel::all), BL::t("All", "Все")},
                                          {int(RealtimeLogModel::incoming), QStringLiteral("↓ ") + BL::t("In", "Вход")},
                                          {int(RealtimeLogModel::outgoing), QStringLiteral("↑ ") + BL::t("Out", "Исход")}},
                                         int(RealtimeLogModel::all), filterBar_);
    directionPills_->setDesignWidth(200);
    filterBar_->addTrailing(directionPills_);
    followBox_ = smallCheckBox(BL::t("Follow", "Следить"), filterBar_);
    followBox_->setChecked(follow_);
    filterBar_->addTrailing(followBox_);
    clearButton_ = new StyledButton(QString(), QStringLiteral("trash"), GlassIconButtonStyle {30, false}, filterBar_);
    clearButton_->setToolTip(BL::t("Clear log", "Очистить журнал"));
    filterBar_->addTrailing(clearButton_);
    column->addWidget(filterBar_);

    connect(filterBar_, &FilterBar::queryChanged, model_, &RealtimeLogModel::setQuery);
    connect(directionPills_, &SegmentedPills::selectionChanged, this,
            [this](const QVariant& v) { model_->setDirection(v.toInt()); });
    // Ticking the box does not scroll by itself; the list moves when the next new message reaches
    // followLog().
    connect(followBox_, &QCheckBox::toggled, this, [this](bool on) { follow_ = on; });
    connect(clearButton_, &QAbstractButton::clicked, this, &RealtimeView::clearLog);

    logStack_ = new QStackedWidget(pane);
    noMessages_ = new EmptyState(QStringLiteral("dot.radiowaves.left.and.right"), BL::t("No messages yet", "Сообщений пока нет"),
                                 BL::t("Connect to a WebSocket or an SSE stream to see messages here.",
                                       "Подключитесь к WebSocket или потоку SSE, чтобы увидеть здесь сообщения."),
                                 QString(), logStack_);
    noMatch_ = new EmptyState(QStringLiteral("dot.radiowaves.left.and.right"),
                              BL::t("Nothing matches the filter", "Ничего не подходит под фильтр"), QString(), QString(),
                              logStack_);
    list_ = new RowMenuList([this](int row, QWidget* parent) { return rowMenu(row, parent); }, logStack_);
    list_->setModel(model_);
    list_->setItemDelegate(new RealtimeRowDelegate(list_));
    PanelLists::configure(list_);
    // Lets the list measure one row and use that size for the rest, which keeps a long log quick
    // to lay out. It holds only while the delegate gives the rows one height.
    list_->setUniformItemSizes(true);
    logStack_->addWidget(noMessages_);
    logStack_->addWidget(noMatch_);
    logStack_->addWidget(list_);
    column->addWidget(logStack_, 1);

    // The selection is kept by message id, not by row, because rows shift when old messages drop
    // or the filter changes. A null id maps to no row, which is what clearLog() relies on.
    selection_ = new KeptSelection(list_, RealtimeLogModel::IdRole,
                                   [this](const QUuid& id) { return id.isNull() ? std::nullopt : model_->rowOfId(id); },
                                   this);
    connect(selection_, &KeptSelection::changed, this, &RealtimeView::refreshDetail);
    return pane;
}

QWidget* RealtimeView::buildComposer()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Kept as one widget so that refreshForm() can hide the whole composer, divider included, when
    // the protocol cannot send.
    composer_ = host(this, column);
    column->addWidget(new GlassDivider(composer_));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);

    auto* menu = new QMenu(composer_);
    // Built as it opens, from the snippets as they are then.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillSnippetsMenu(menu); });
    snippetsButton_ = new GlassIconMenu(QStringLiteral("text.badge.star"), 30, 10, std::nullopt, menu, composer_);
    snippetsButton_->setToolTip(BL::t("Snippets", "Сниппеты"));
    row->addWidget(snippetsButton_, 0, Qt::AlignBottom);

    draftBox_ = new CodeBox(nullptr, BL::t("Message text or JSON", "Текст сообщения или JSON"), composer_);
    draftBox_->setFixedHeight(64);
    connect(draftBox_, &CodeBox::textEdited, &client_, &RealtimeClient::setDraft);
    row->addWidget(draftBox_, 1, Qt::AlignBottom);

    sendButton_ = new StyledButton(BL::t("Send", "Отправить"), QStringLiteral("arrow.up"), AccentGlassButtonStyle {30},
                                   composer_);
    sendButton_->setToolTip(QStringLiteral("Ctrl+Return"));
    // Nothing here empties the box after sending. It shows the client's draft and changes when
    // draftChanged leads to refreshForm().
    connect(sendButton_, &QAbstractButton::clicked, this, [this] { client_.send(client_.draft()); });
    row->addWidget(sendButton_, 0, Qt::AlignBottom);
    column->addLayout(row);

    auto* sendKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Return")), composer_);
    // The shortcut works while the focus is in the composer or one of its children, so the keys
    // stay free elsewhere on the page.
    sendKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sendKey, &QShortcut::activated, this, [this] {
        // The shortcut does not go through the button, so the conditions that refreshState() put
        // into its enabled state are checked here.
        if (sendButton_->isEnabled())
            client_.send(client_.draft());
    });
    return composer_;
}

// Gives a menu filled at once, where the composer's own menu is filled each time it opens. It is a
// child of the page and lives until the page goes or someone deletes it.
QMenu* RealtimeView::buildSnippetsMenu()
{
    auto* menu = new QMenu(this);
    fillSnippetsMenu(menu);
    return menu;
}

void RealtimeView::fillSnippetsMenu(QMenu* menu)
{
    // clear() deletes the actions the menu owns, but a submenu's action belongs to the submenu.
    // Without the deletion below, each opening would leave one more hidden Delete submenu behind.
    menu->clear();
    // The last opening's Delete submenu.
    qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    const std::vector<RealtimeSnippet>& snippets = client_.snippets();
    if (snippets.empty())
        menu->addAction(BL::t("No saved snippets", "Нет сохранённых сниппетов"))->setEnabled(false);
    // The lambdas hold copies of the text or id, not references to the snippet, because the
    // client's list may be replaced before the action is triggered.
    for (const RealtimeSnippet& s : snippets)
        connect(menu->addAction(s.name), &QAction::triggered, this, [this, text = s.text] { client_.setDraft(text); });
    menu->addSeparator();
    QAction* save = menu->addAction(ApplicationTheme::menuIcon(Symbols::name("text.badge.plus")),
                                    BL::t("Save current as snippet…", "Сохранить как сниппет…"));
    // The draft becomes the snippet's text in saveSnippet(), so an empty draft leaves nothing to
    // save.
    save->setEnabled(!client_.draft().isEmpty());
    connect(save, &QAction::triggered, this, &RealtimeView::openSnippetSheet);
    if (!snippets.empty()) {
        QMenu* remove = menu->addMenu(ApplicationTheme::menuIcon(Symbols::name("trash")), BL::t("Delete", "Удалить"));
        // Removal goes by id, so of two snippets with the same name only the chosen one is
        // deleted.
        for (const RealtimeSnippet& s : snippets)
            connect(remove->addAction(s.name), &QAction::triggered, this, [this, id = s.id] {
                client_.setSnippets(RealtimePageRules::withoutSnippet(client_.snippets(), id));
            });
    }
}

QWidget* RealtimeView::buildDetail()
{
    // Page 0 is the placeholder and page 1 the message. refreshDetail() switches by these indexes,
    // so the order in which the pages are added matters.
    detailStack_ = new QStackedWidget(this);
    detailStack_->addWidget(new EmptyState(QStringLiteral("curlybraces"), BL::t("Select a message", "Выберите сообщение"),
                                           BL::t("JSON messages open as a tree.", "JSON-сообщения открываются деревом."),
                                           QStringLiteral("select"), detailStack_));
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    detail_ = host(detailStack_, column);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 12, 0);
    header->setSpacing(8);
    arrow_ = new QLabel(detail_);
    header->addWidget(arrow_);
    // Left empty here: refreshDetail() puts in the tags of each message it shows.
    tags_ = new QHBoxLayout;
    tags_->setContentsMargins(0, 0, 0, 0);
    tags_->setSpacing(8);
    header->addLayout(tags_);
    header->addStretch(1);
    sizeLabel_ = new QLabel(detail_);
    sizeLabel_->setFont(Theme::monoFont(11));
    header->addWidget(sizeLabel_);
    QWidget* headerHost = host(detail_, header);
    headerHost->setFixedHeight(36);
    column->addWidget(headerHost);
    body_ = new BodyView(BL::t("Empty message", "Пустое сообщение"), detail_);
    column->addWidget(body_, 1);
    detailStack_->addWidget(detail_);
    return detailStack_;
}

// Makes the one sheet that every save reuses. Typing reaches snippetName_ through textEdited; a
// name set from code goes through setSnippetName(), because setText() does not fire that signal.
void RealtimeView::buildSheet()
{
    auto* sheet = new NameSheet(BL::t("Save snippet", "Сохранить сниппет"), this);
    sheet_ = sheet;
    snippetField_ = sheet->field();
    connect(snippetField_, &QLineEdit::textEdited, this, [this](const QString& text) { snippetName_ = text; });
    connect(sheet, &NameSheet::saveRequested, this, &RealtimeView::saveSnippet);
    // Escape rejects the sheet: its cancel.
    connect(sheet_, &QDialog::finished, this, [this] { showSnippet_ = false; });
}

// Actions and the page's own state.

void RealtimeView::toggleConnection()
{
    // Tests for disconnected rather than connected, so a press in any other state ends the
    // connection instead of opening a second one.
    if (client_.state() != RealtimeClient::State::disconnected) {
        client_.disconnect();
        return;
    }
    // Variables are read at each connect, so a change of environment reaches the client from here
    // at the next one. With no API client in the store the set is empty.
    client_.setVars(store_.api() ? store_.api()->environmentVariables() : ApiVariables {});
    client_.setUserClosed(false);
    client_.open();
}

QString RealtimeView::filter() const { return model_->query(); }

// Sets the field and the model both, so the filter takes effect whether or not the bar reports a
// change made from code. setDirection() does the same with the pills.
void RealtimeView::setFilter(const QString& text)
{
    filterBar_->setQuery(text);
    model_->setQuery(text);
}

int RealtimeView::direction() const { return model_->direction(); }

void RealtimeView::setDirection(int direction)
{
    directionPills_->setSelection(direction);
    model_->setDirection(direction);
}

void RealtimeView::setFollow(bool on)
{
    follow_ = on;
    followBox_->setChecked(on);
}

// A null id, as left by clearLog(), counts as no selection, so callers have one empty case to
// handle.
std::optional<QUuid> RealtimeView::selected() const
{
    const std::optional<QUuid> id = selection_->id();
    return id && !id->isNull() ? id : std::nullopt;
}

void RealtimeView::select(const QUuid& id) { selection_->select(id); }

void RealtimeView::setShowHeaders(bool on)
{
    showHeaders_ = on;
    if (!on) {
        popover_->hide();
        return;
    }
    popover_->showBelow(headersButton_);
}

// The field is written only when it differs, since setText() would move the cursor to the end.
void RealtimeView::setSnippetName(const QString& name)
{
    snippetName_ = name;
    if (snippetField_->text() != name)
        snippetField_->setText(name);
}

void RealtimeView::openSnippetSheet()
{
    setSnippetName(QString());
    showSnippet_ = true;
    // open() returns at once, without waiting for an answer. Saving arrives later through
    // saveRequested, and any way of closing through finished.
    sheet_->open();
    snippetField_->setFocus();
}

// Takes the draft as it is at the moment of saving, not as it was when the sheet opened. The list
// is copied, extended and handed back whole, so the client gets the change through setSnippets(),
// as it does on deletion.
void RealtimeView::saveSnippet()
{
    RealtimeSnippet snippet;
    snippet.id = newRecordId();
    snippet.name = RealtimePageRules::snippetName(snippetName_, client_.draft());
    snippet.text = client_.draft();
    std::vector<RealtimeSnippet> list = client_.snippets();
    list.push_back(std::move(snippet));
    client_.setSnippets(std::move(list));
    showSnippet_ = false;
    sheet_->accept();
}

void RealtimeView::clearLog()
{
    client_.clearMessages();
    selection_->select(QUuid());
}

QMenu* RealtimeView::rowMenu(int row, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // A row out of range, or one the model holds no entry for, gives an empty menu rather than a
    // null pointer.
    const RealtimeMessage* m = row >= 0 && row < model_->rowCount() ? model_->heldEntry(row) : nullptr;
    if (!m)
        return menu;
    // The text is copied into the action, so Copy still works if the message drops out of the log
    // while the menu is open.
    connect(menu->addAction(ApplicationTheme::menuIcon(Symbols::name("doc.on.doc")), BL::t("Copy", "Копировать")),
            &QAction::triggered, menu, [text = m->text] { PanelClipboard::copy(text); });
    return menu;
}

// Searches the client's whole log and not the model, so the filter and direction have no part in
// whether the message is found. The pointer leads into the log, so use it at once and do not keep
// it across a change to the messages.
const RealtimeMessage* RealtimeView::detailMessage() const
{
    const std::optional<QUuid> id = selected();
    if (!id)
        return nullptr;
    const CappedList<RealtimeMessage>& log = client_.messages();
    const std::optional<qsizetype> at = log.findLast([&](const RealtimeMessage& m) { return m.id == *id; });
    return at ? &log[*at] : nullptr;
}

// Following the client.

void RealtimeView::refreshForm()
{
    // While the user types, the client's signal comes back with the same text. Writing it again
    // would move the cursor to the end in the middle of a word; the draft box below is guarded in
    // the same way.
    if (address_->text() != client_.url())
        address_->setText(client_.url());
    address_->setPlaceholderText(RealtimePageRules::placeholder(client_.proto()));
    protoPills_->setSelection(int(client_.proto()));
    if (autoReconnect_->isChecked() != client_.autoReconnect())
        autoReconnect_->setChecked(client_.autoReconnect());
    if (draftBox_->text() != client_.draft())
        draftBox_->setText(client_.draft());
    // An SSE stream runs from server to client only, so there is nothing to compose for it.
    composer_->setVisible(client_.proto() == RealtimeProtocol::ws);
    // The address and the draft also decide which buttons are enabled, so the state is refreshed
    // after either changes.
    refreshState();
}

void RealtimeView::refreshState()
{
    const RealtimeClient::State state = client_.state();
    const bool disconnected = state == RealtimeClient::State::disconnected;
    // The protocol can be switched only while disconnected, so an open connection never differs
    // from the pill shown.
    protoPills_->setEnabled(disconnected);
    statusDot_->setColor(RealtimePageRules::stateColor(state));
    statusText_->setText(RealtimePageRules::stateText(state));
    connectButton_->setText(disconnected ? BL::t("Connect", "Подключить") : BL::t("Disconnect", "Отключить"));
    connectButton_->setIcon(disconnected ? QStringLiteral("bolt.fill") : QStringLiteral("bolt.slash"));
    connectButton_->setEnabled(RealtimePageRules::canConnect(client_.url()));
    // Sending needs both an open connection and some text. A draft of spaces alone is not empty
    // and can be sent.
    sendButton_->setEnabled(state == RealtimeClient::State::connected && !client_.draft().isEmpty());
}

// The count is shown only when there is one: 0 gives "Headers", 3 gives "Headers · 3".
void RealtimeView::refreshHeaders()
{
    const int n = GQLPageRules::headersCount(client_.headers());
    headersButton_->setText(n == 0 ? BL::t("Headers", "Заголовки")
                                   : BL::t(L10nText::of("Headers · {1}", n), L10nText::of("Заголовки · {1}", n)));
}

void RealtimeView::refreshLogShown()
{
    // Rows to show win. With none, an empty log gives the first-use text, while a log of, say, 12
    // messages that the filter all hides gives the no-match text.
    QWidget* shown = model_->rowCount() > 0 ? static_cast<QWidget*>(list_)
        : client_.messages().empty()        ? static_cast<QWidget*>(noMessages_)
                                            : static_cast<QWidget*>(noMatch_);
    if (logStack_->currentWidget() != shown)
        logStack_->setCurrentWidget(shown);
}

void RealtimeView::followLog()
{
    refreshLogShown();
    const CappedList<RealtimeMessage>& log = client_.messages();
    // An empty log has no newest id. After a clear, lastSeen_ therefore becomes empty too, and the
    // first message that follows counts as new.
    const std::optional<QUuid> last = log.empty() ? std::nullopt : std::optional<QUuid>(log.back().id);
    // Keyed on the newest entry rather than the count, so following goes on
    // once the log is at its cap.
    if (last == lastSeen_)
        return;
    // Recorded even when following is off, so ticking the box later does not make an old message
    // count as new.
    lastSeen_ = last;
    if (follow_ && model_->rowCount() > 0)
        list_->scrollToBottom();
}

// Shows the placeholder, leaves the pane as it is, or fills it anew, depending on whether the
// selected message exists and is already shown.
void RealtimeView::refreshDetail()
{
    const RealtimeMessage* m = detailMessage();
    if (!m) {
        shownDetail_.reset();
        detailStack_->setCurrentIndex(0);
        return;
    }
    detailStack_->setCurrentIndex(1);
    // Signals for other messages end up here too. Stopping on the same id saves rebuilding the
    // body, and so disturbing what the user is reading, each time the log drops an old entry.
    if (shownDetail_ == m->id)
        return;
    shownDetail_ = m->id;
    arrow_->setPixmap(Symbols::pixmap(RealtimeArrow::icon(m->direction), 13, RealtimeArrow::color(m->direction),
                                      devicePixelRatioF()));
    // takeAt() hands over the layout item but the widget stays a child of the pane, so both must
    // be deleted or old tags would remain on screen.
    while (QLayoutItem* item = tags_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m->event.isEmpty())
        tags_->addWidget(new MiniTag(m->event, Theme::purple(), detail_));
    if (!m->eventID.isEmpty())
        tags_->addWidget(new MiniTag(QStringLiteral("id ") + m->eventID, Theme::secondaryText(), detail_));
    sizeLabel_->setText(ByteSize::format(RealtimeLogModel::utf8Size(m->text)));
    QPalette p = sizeLabel_->palette();
    p.setColor(QPalette::WindowText, Theme::secondaryText());
    sizeLabel_->setPalette(p);
    body_->reset(m->text);
}

// Reads the tags back from the layout in the order shown, the event before the id, and passes over
// anything that is not a MiniTag.
QStringList RealtimeView::detailTags() const
{
    QStringList out;
    for (int i = 0; i < tags_->count(); ++i)
        if (auto* tag = qobject_cast<MiniTag*>(tags_->itemAt(i)->widget()))
            out << tag->accessibleName();
    return out;
}

QLabel* RealtimeView::statusLabel() const { return statusText_; }

QWidget* RealtimeView::logShown() const { return logStack_->currentWidget(); }

QWidget* RealtimeView::detailShown() const { return detailStack_->currentWidget(); }

} // namespace mirelto
