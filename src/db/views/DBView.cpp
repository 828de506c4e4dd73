/*
 * Lays out the database page and rebuilds parts of it when the workspace signals a change. User
 * actions call the workspace, and the handlers of its signals read its present state. Connection
 * rows, tree pane and session view are replaced rather than updated: a new connection list
 * rebuilds the rows, and a new session also swaps the tree pane and session view or brings back
 * the empty state. The layouts and holders they sit in are built once and must exist before the
 * first of these handlers runs.
 */
#include "db/views/DBView.h"

#include "db/DBKeychain.h"
#include "db/DBSession.h"
#include "db/DBWorkspace.h"
#include "ui/views/BackendEmpty.h"
#include "db/views/DBConnectionRow.h"
#include "db/views/DBConnectionSheet.h"
#include "db/views/DBHistoryList.h"
#include "db/views/DBSessionView.h"
#include "db/views/DBTreePane.h"
#include "localisation/FeatureStrings.h"
#include "platform/KeychainStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/NoticeList.h"
#include "ui/views/PaneHeader.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The menu is the context of the connection, so the action's callback goes away with the menu.
QAction* addEntry(QMenu* menu, const QString& text, const char* symbol, std::function<void()> action)
{
    QAction* a = menu->addAction(Symbols::icon(Symbols::name(symbol), Theme::text()), text);
    QObject::connect(a, &QAction::triggered, menu, [action = std::move(action)] { action(); });
    return a;
}

// Hidden at once and deleted once the event that led here has returned:
// the widget may be the one whose click removed it.
void retire(QWidget* w)
{
    // Null is accepted, so showSession can pass its members before any session was shown.
    if (!w)
        return;
    w->hide();
    // Cutting the parent takes the widget out of its layout at once, so a replacement added next
    // does not share the space with it until the deletion.
    w->setParent(nullptr);
    w->deleteLater();
}

} // namespace

// Both panes are built before anything is shown, because showSession works on widgets from each of
// them. The three calls at the end draw the present state, as the signals tell only of later
// changes. The workspace is held by reference and must outlive the page.
DBView::DBView(DBWorkspace& workspace, QWidget* parent) : QWidget(parent), workspace_(workspace)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    QWidget* side = buildSide();
    side->setMinimumWidth(220);
    side->setMaximumWidth(420);
    QWidget* main = buildMain();
    main->setMinimumWidth(420);
    split->addWidget(side);
    split->addWidget(main);
    // With factors 0 and 1 the side pane keeps its width when the window grows and the main pane
    // takes the rest.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({270, 800});
    column->addWidget(split);

    connect(&workspace_, &DBWorkspace::connectionsChanged, this, &DBView::showRows);
    // The rows are rebuilt too, because the mark of the active connection depends on the session.
    connect(&workspace_, &DBWorkspace::sessionChanged, this, [this] {
        showRows();
        showSession();
    });
    connect(&workspace_, &DBWorkspace::noticeChanged, this, &DBView::showNotice);
    showRows();
    showSession();
    showNotice();
}

QWidget* DBView::buildSide()
{
    auto* pane = new QWidget(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabs_ = new GlassTabs({BL::t("Explorer", "Обзор"), BL::t("History", "История")}, leftTab_, pane);
    auto* tabsHost = new QHBoxLayout;
    tabsHost->setContentsMargins(12, 10, 12, 0);
    tabsHost->addWidget(tabs_);
    column->addLayout(tabsHost);
    connect(tabs_, &GlassTabs::selectionChanged, this, &DBView::setLeftTab);
    leftStack_ = new QStackedWidget(pane);
    // leftStack_ must exist by now: buildExplorer uses it as the parent of its page.
    explorer_ = buildExplorer();
    leftStack_->addWidget(explorer_);
    history_ = new DBHistoryList(workspace_, leftStack_);
    leftStack_->addWidget(history_);
    column->addWidget(leftStack_, 1);
    return pane;
}

QWidget* DBView::buildExplorer()
{
    auto* explorer = new QWidget(leftStack_);
    explorerColumn_ = new QVBoxLayout(explorer);
    explorerColumn_->setContentsMargins(0, 4, 0, 0);
    explorerColumn_->setSpacing(0);

    auto* header = new PaneHeader(BL::t("Connections", "Подключения"), explorer);
    add_ = new QToolButton(header);
    add_->setObjectName(QStringLiteral("addConnection"));
    add_->setAutoRaise(true);
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setToolTip(BL::t("New connection", "Новое подключение"));
    add_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px; background: transparent; }"
                                       "QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(add_);
    // A default-made connection opens the sheet for a new entry.
    addEntry(menu, BL::t("New connection…", "Новое подключение…"), "plus", [this] { edit(DBConnection()); });
    addEntry(menu, BL::t("Open SQLite file…", "Открыть файл SQLite…"), "folder", [this] { openSQLite(); });
    add_->setMenu(menu);
    header->addTrailing(add_);
    explorerColumn_->addWidget(header);

    // The workspace's file and keyring notices, whole.
    notice_ = new NoticeList([] { return Theme::systemFont(11); }, explorer);
    notice_->setContentsMargins(12, 0, 12, 4);
    explorerColumn_->addWidget(notice_);

    rowsHost_ = new QWidget(explorer);
    rowsColumn_ = new QVBoxLayout(rowsHost_);
    rowsColumn_->setContentsMargins(8, 0, 8, 0);
    rowsColumn_->setSpacing(2);
    explorerColumn_->addWidget(rowsHost_);
    noSaved_ = new ThemedLabel(BL::t("No saved connections", "Нет сохранённых подключений"), ThemedLabel::secondary(),
                               [] { return Theme::systemFont(12); }, explorer);
    noSaved_->setContentsMargins(10, 4, 10, 4);
    explorerColumn_->addWidget(noSaved_);

    treeHolder_ = new QWidget(explorer);
    auto* treeColumn = new QVBoxLayout(treeHolder_);
    treeColumn->setContentsMargins(0, 8, 0, 0);
    treeColumn->setSpacing(0);
    treeColumn->addWidget(new GlassDivider(treeHolder_));
    explorerColumn_->addWidget(treeHolder_, 1);
    // filler_ and treeHolder_ have the same stretch and take turns: showSession shows one and
    // hides the other. Without the filler, the header and rows would spread over the free height
    // when no session is open.
    filler_ = new QWidget(explorer);
    explorerColumn_->addWidget(filler_, 1);

    // The icon is drawn in the text colour of the moment, so it has to be made again when the
    // appearance changes. With add_ as context, the connection ends with the button.
    auto tint = [this] { add_->setIcon(Symbols::icon(Symbols::name("plus"), Theme::text())); };
    tint();
    connect(&Theme::settings(), &AppearanceSettings::changed, add_, tint);
    return explorer;
}

QWidget* DBView::buildMain()
{
    auto* main = new QWidget(this);
    mainColumn_ = new QVBoxLayout(main);
    mainColumn_->setContentsMargins(0, 0, 0, 0);
    mainColumn_->setSpacing(0);
    auto* create = new StyledButton(BL::t("New connection", "Новое подключение"), QStringLiteral("plus"),
                                    AccentGlassButtonStyle {30});
    create->setObjectName(QStringLiteral("emptyNew"));
    connect(create, &QAbstractButton::clicked, this, [this] { edit(DBConnection()); });
    auto* open = new StyledButton(BL::t("Open SQLite file…", "Открыть файл SQLite…"), QString(), GlassButtonStyle {30});
    open->setObjectName(QStringLiteral("emptyOpen"));
    connect(open, &QAbstractButton::clicked, this, &DBView::openSQLite);
    empty_ = new BackendEmpty(QStringLiteral("cylinder.split.1x2"), BL::t("Connect to a database", "Подключитесь к базе данных"),
                              BL::t("PostgreSQL, SQLite and Redis. Passwords are kept in the system keyring.",
                                    "PostgreSQL, SQLite и Redis. Пароли хранятся в системной связке ключей."),
                              QStringLiteral("databases"), {create, open}, main);
    mainColumn_->addWidget(empty_, 1);
    // The keyring may block (D-Bus, an unlock prompt): the hint changes when it answers.
    KeychainStore::runAsync<bool>(
        empty_, [] { return KeychainStore(DBKeychain::service).all().ok; },
        [this](bool reachable) {
            // The hint starts with the keyring text, and only a failed answer replaces it; a good
            // one changes nothing.
            if (!reachable)
                empty_->state()->hintLabel()->setText(
                    BL::t("PostgreSQL, SQLite and Redis. The system keyring is not available, so passwords are kept "
                          "only until MirelTo quits.",
                          "PostgreSQL, SQLite и Redis. Системная связка ключей недоступна, поэтому пароли хранятся "
                          "только до выхода из MirelTo."));
        });
    return main;
}

// Serves clicks on the tabs as well as calls from code, so it sets the tab selection along with
// the page. A value such as 2 is stored as given but selects tab 0 and the Explorer page.
void DBView::setLeftTab(int tab)
{
    leftTab_ = tab;
    tabs_->setSelection(tab == 1 ? 1 : 0);
    leftStack_->setCurrentWidget(tab == 1 ? static_cast<QWidget*>(history_) : explorer_);
}

void DBView::showRows()
{
    // Rows are retired and not deleted, as connecting from a row may lead back here while that row
    // is still handling its click.
    for (DBConnectionRow* row : rows_)
        retire(row);
    rows_.clear();
    const DBSession* session = workspace_.session();
    for (const DBConnection& c : workspace_.connections()) {
        // Matched by id and not by content, so a connection whose other fields have changed still
        // counts as the open one. Without a session no row is active.
        const bool active = session && session->connection().id == c.id;
        // The callback holds its own copy of the connection, since the workspace's list may change
        // while the row lives.
        auto* row = new DBConnectionRow(c, active, [this, c] { workspace_.connectTo(c); }, rowsHost_);
        connect(row, &DBConnectionRow::menuRequested, this, [this, row](const QPoint& at) {
            // The menu belongs to the page and its actions hold copies of the connection, so it
            // can outlast the row if the rows are rebuilt while it is open.
            QMenu* menu = rowMenu(row->connection(), this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        });
        rowsColumn_->addWidget(row);
        rows_.push_back(row);
    }
    // Either the rows or the note is visible, never both.
    rowsHost_->setVisible(!rows_.empty());
    noSaved_->setVisible(rows_.empty());
}

void DBView::showSession()
{
    // The old widgets were built on the former session, so they go first. The members are cleared
    // right after, so treePane() and sessionView() give null when no session is open.
    retire(tree_);
    tree_ = nullptr;
    retire(sessionView_);
    sessionView_ = nullptr;
    DBSession* session = workspace_.session();
    treeHolder_->setVisible(session);
    filler_->setVisible(!session);
    empty_->setVisible(!session);
    if (!session)
        return;
    // The callback goes through runFromTree, which asks the workspace for its session at the time
    // of the click and does not rely on this pointer.
    tree_ = new DBTreePane(*session, [this](const QString& query) { runFromTree(query); }, treeHolder_);
    treeHolder_->layout()->addWidget(tree_);
    // A view of its own for each session, so it starts on its first tab.
    sessionView_ = new DBSessionView(*session, workspace_, empty_->parentWidget());
    // empty_ stays in this layout and is only hidden. Its parent, the main pane, therefore serves
    // as the parent of the new view too.
    mainColumn_->addWidget(sessionView_, 1);
}

void DBView::showNotice()
{
    notice_->setNotices(workspace_.notices());
}

// Defined here because turning a QPointer into a plain pointer needs the full type, which the
// header only declares. The result is null when no sheet is open.
DBConnectionSheet* DBView::sheet() const
{
    return sheet_;
}

// A call while a sheet is open is ignored, so the entries in that sheet are not lost.
void DBView::edit(const DBConnection& connection)
{
    if (sheet_)
        return;
    editing_ = connection;
    sheet_ = new DBConnectionSheet(workspace_, connection, this);
    // open() returns at once, so the cleanup waits for finished, whether the sheet was accepted or
    // rejected. The sheet itself sends that signal, so it is deleted later and not inside its own
    // call. Clearing sheet_ lets the next edit() through.
    connect(sheet_, &QDialog::finished, this, [this] {
        editing_.reset();
        if (sheet_)
            sheet_->deleteLater();
        sheet_ = nullptr;
    });
    sheet_->open();
}

void DBView::openSQLite()
{
    // An empty optional means no file was chosen, and nothing is opened.
    if (const std::optional<QString> path = DBWorkspace::chooseSQLite())
        workspace_.openSQLite(*path);
}

void DBView::runFromTree(const QString& query)
{
    DBSession* session = workspace_.session();
    if (!session)
        return;
    // The editor is filled before the run, so it holds the query that the results belong to.
    session->setEditor(query);
    workspace_.run(query);
}

// The caller decides how long the menu lives; without a delete on close it stays until its parent
// goes. Edit leads to edit() and so does nothing while a sheet is open. Delete needs only the id
// and captures just that.
QMenu* DBView::rowMenu(const DBConnection& connection, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    addEntry(menu, BL::t("Connect", "Подключиться"), "bolt.horizontal", [this, connection] { workspace_.connectTo(connection); });
    addEntry(menu, BL::t("Edit…", "Изменить…"), "pencil", [this, connection] { edit(connection); });
    addEntry(menu, BL::t("Duplicate", "Дублировать"), "plus.square.on.square",
             [this, connection] { workspace_.duplicate(connection); });
    menu->addSeparator();
    addEntry(menu, BL::t("Delete", "Удалить"), "trash", [this, id = connection.id] { workspace_.remove(id); });
    return menu;
}

} // namespace mirelto
