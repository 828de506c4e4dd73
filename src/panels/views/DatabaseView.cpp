/*
 * Shows the databases of a DatabaseModel in a sidebar, with a query editor, toolbar and result
 * grid beside it. Edits and row clicks go into the model, and its signals bring the changes back:
 * sqlChanged to the editor, resultChanged to the grid, and databasesChanged and historyChanged to
 * a delayed rebuild of the sidebar. A rebuild deletes the sidebar's contents and makes them again,
 * carrying over only the refresh button. The toolbar is worked out anew on each of these paths.
 */
#include "panels/views/DatabaseView.h"

#include "localisation/L10n.h"
#include "panels/DatabaseModel.h"
#include "panels/TurnCoalescer.h"
#include "panels/views/PanelLists.h"
#include "panels/views/ResultGrid.h"
#include "ui/views/SidebarRow.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/EmptyState.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Stored in the "row" property of sidebar rows to tell them apart. Counting starts at 1 because a
// missing property reads as 0, so an untagged row matches none of them.
enum Role { databaseRow = 1, tableRow, historyRow };

} // namespace

DatabaseView::DatabaseView(AppStore& store, QWidget* parent) : QWidget(parent), model_(new DatabaseModel(store, this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);
    // Has to stay page 0, with the splitter as page 1: rebuildSidebar() and showsEmptyState() go
    // by these numbers.
    stack_->addWidget(new EmptyState(
        Symbols::name("cylinder.split.1x2"), L10n::tr("No databases", "Нет баз данных"),
        L10n::tr("Call mirelto.trackSQLite(name, db), trackWatermelonDB(database), trackRealm(realm) or "
                 "trackDatabase(name, adapter) in the app.",
                 "Вызовите в приложении mirelto.trackSQLite(name, db), trackWatermelonDB(database), "
                 "trackRealm(realm) или trackDatabase(name, adapter)."),
        QStringLiteral("database"), stack_));

    QSplitter* split = PanelLists::split(stack_);
    auto* scroll = new QScrollArea(split);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(200);
    scroll->setMaximumWidth(360);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Needs no parent here, as setWidget() below hands it to the scroll area.
    sidebar_ = new QWidget;
    sidebar_->setAutoFillBackground(false);
    sidebarColumn_ = new QVBoxLayout(sidebar_);
    sidebarColumn_->setContentsMargins(8, 8, 8, 8);
    sidebarColumn_->setSpacing(2);
    scroll->setWidget(sidebar_);
    // The page's own backdrop shows through.
    sidebar_->setAutoFillBackground(false);
    // Starts as a child of the page and in no layout; rebuildSidebar() puts it into the sidebar
    // header.
    refresh_ = new StyledButton(QString(), Symbols::name("arrow.clockwise"), GlassIconButtonStyle{24}, this);
    refresh_->setToolTip(L10n::tr("Refresh", "Обновить"));
    refresh_->setAccessibleName(L10n::tr("Refresh", "Обновить"));

    auto* right = new QWidget(split);
    right->setMinimumWidth(400);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(10, 10, 10, 10);
    rightColumn->setSpacing(8);
    editor_ = new CodeEditor(nullptr, right);
    editor_->setFixedHeight(96);
    rightColumn->addWidget(editor_);
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    run_ = new StyledButton(L10n::tr("Run", "Выполнить"), Symbols::name("play.fill"), PrimaryButtonStyle{}, right);
    shortcut_ = new ThemedLabel(QStringLiteral("Ctrl+Return"), ThemedLabel::secondary(),
                                [] { return Theme::systemFont(11); }, right);
    realm_ = new ThemedLabel(L10n::tr("Realm: Type where <filter>", "Realm: Type where <фильтр>"),
                             ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, right);
    // The caption has a word in angle brackets, which automatic format detection could take for a
    // tag and not show.
    realm_->setTextFormat(Qt::PlainText);
    line_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, right);
    toolbar->addWidget(run_);
    toolbar->addWidget(shortcut_);
    toolbar->addStretch(1);
    toolbar->addWidget(realm_);
    toolbar->addWidget(line_);
    rightColumn->addLayout(toolbar);
    grid_ = new ResultGrid(right);
    rightColumn->addWidget(grid_, 1);
    split->addWidget(scroll);
    split->addWidget(right);
    // The sidebar keeps its width when the window grows: starting from 240 and 700, another 100
    // pixels go to the right side, making it 800.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 700});
    stack_->addWidget(split);

    // Qt reports the main Return key and the keypad Enter as different keys, so each gets its own
    // shortcut. The context limits them to times when the focus is within this page.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut stays active while Run is disabled, so it has to ask canRun() itself.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (model_->canRun())
                model_->run(model_->sql());
        });
    }
    connect(run_, &QAbstractButton::clicked, this, [this] { model_->run(model_->sql()); });
    connect(refresh_, &QAbstractButton::clicked, model_, &DatabaseModel::refresh);
    connect(editor_, &CodeEditor::textEdited, model_, &DatabaseModel::setSql);
    // The comparison leaves the editor alone when the change came from typing in it; text set from
    // elsewhere, such as a history row, is written in.
    connect(model_, &DatabaseModel::sqlChanged, this, [this] {
        if (editor_->text() != model_->sql())
            editor_->setText(model_->sql());
        refreshToolbar();
    });
    // Rows are made again a turn later: a click on one must not delete it
    // while it is still handling the click.
    later_ = new TurnCoalescer([this] { rebuildSidebar(); }, this);
    connect(model_, &DatabaseModel::databasesChanged, later_, &TurnCoalescer::request);
    connect(model_, &DatabaseModel::historyChanged, later_, &TurnCoalescer::request);
    // Handled at once, unlike the two above, since it deletes no sidebar rows.
    connect(model_, &DatabaseModel::resultChanged, this, &DatabaseView::refreshResult);
    // Has to come after later_ and the toolbar widgets exist, because the rebuild cancels the one
    // and refreshes the others.
    rebuildSidebar();
    refreshResult();
}

// Asks for fresh data whenever the program shows the page. Spontaneous events come from the window
// system, for example when a minimised window is restored, and are passed over.
void DatabaseView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        model_->refresh();
}

bool DatabaseView::showsEmptyState() const
{
    return stack_->currentIndex() == 0;
}

// The rows are deleted outright by the next rebuild, so the pointers must not be kept past it. The
// same goes for tableRows() and historyRows().
QList<SidebarRow*> DatabaseView::databaseRows() const
{
    QList<SidebarRow*> rows;
    for (SidebarRow* r : sidebar_->findChildren<SidebarRow*>())
        if (r->property("row").toInt() == databaseRow)
            rows.append(r);
    return rows;
}

// Holds the tables of the shown database alone, as the others are not unfolded.
QList<SidebarRow*> DatabaseView::tableRows() const
{
    QList<SidebarRow*> rows;
    for (SidebarRow* r : sidebar_->findChildren<SidebarRow*>())
        if (r->property("row").toInt() == tableRow)
            rows.append(r);
    return rows;
}

QList<SidebarRow*> DatabaseView::historyRows() const
{
    QList<SidebarRow*> rows;
    for (SidebarRow* r : sidebar_->findChildren<SidebarRow*>())
        if (r->property("row").toInt() == historyRow)
            rows.append(r);
    return rows;
}

bool DatabaseView::sidebarPending() const
{
    return later_->pending();
}

// Makes the whole sidebar again from the model. It deletes rows immediately, so it must not be
// called from a row's own click handler; signals go through later_ for that reason.
void DatabaseView::rebuildSidebar()
{
    // This run covers any request still waiting.
    later_->cancel();
    stack_->setCurrentIndex(model_->databases().empty() ? 0 : 1);
    // A handful of rows: made again whenever the list or the history changes.
    refresh_->setParent(this);
    // The refresh button has to be out of the old header by now, or it would be deleted along with
    // it. The stretch at the end has no widget, so just its item goes.
    while (QLayoutItem* item = sidebarColumn_->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        delete item->layout();
        delete item;
    }
    // The old label was deleted with the other widgets. The pointer stays null unless the shown
    // database has an error.
    dbError_ = nullptr;
    auto* header = new QWidget(sidebar_);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 0, 4);
    headerRow->addWidget(new SectionLabel(L10n::tr("Databases", "Базы"), header));
    headerRow->addStretch(1);
    refresh_->setParent(header);
    headerRow->addWidget(refresh_);
    // setParent() hides a widget, so the button has to be shown again after each move.
    refresh_->show();
    sidebarColumn_->addWidget(header);
    // Null when the model has no database to show; then no row is selected and no tables are
    // listed.
    const DbInfo* shown = model_->resolved();
    for (const DbInfo& db : model_->databases()) {
        auto* row = new SidebarRow(db.name,
                                   {Symbols::name("cylinder"), [] { return Theme::text(); },
                                    [] { return Theme::systemFont(12); }, [] { return Theme::text(); }},
                                   sidebar_);
        row->setProperty("row", int(databaseRow));
        row->setPill(db.kind.left(64));
        row->setSelected(shown && *shown == db);
        // The handler keeps its own copy of the name, as db refers into the model's list, which
        // can change before the click.
        const QString name = db.name;
        connect(row, &QAbstractButton::clicked, model_, [this, name] { model_->pick(name); });
        sidebarColumn_->addWidget(row);
        // Only the shown database unfolds into its error and tables.
        if (!shown || !(*shown == db))
            continue;
        if (!db.error.isEmpty()) {
            dbError_ = new ThemedLabel(db.error.left(4096), [] { return Theme::red(); },
                                       [] { return Theme::systemFont(11); }, sidebar_);
            // Error text is shown as it stands, without reading any markup in it.
            dbError_->setTextFormat(Qt::PlainText);
            dbError_->setWordWrap(true);
            dbError_->setContentsMargins(24, 0, 4, 0);
            sidebarColumn_->addWidget(dbError_);
        }
        for (const QString& table : db.tables) {
            auto* t = new SidebarRow(table,
                                     {Symbols::name("tablecells"), [] { return Theme::secondaryText(); },
                                      [] { return Theme::monoFont(12); }, [] { return Theme::text(); }, 1, 16},
                                     sidebar_);
            t->setProperty("row", int(tableRow));
            // A click on a table runs right away, while a click on a history row below only loads
            // its query.
            connect(t, &QAbstractButton::clicked, model_, [this, table] { model_->runTable(table); });
            sidebarColumn_->addWidget(t);
        }
    }
    if (!model_->history().isEmpty()) {
        auto* caption = new SectionLabel(L10n::tr("History", "История"), sidebar_);
        caption->setContentsMargins(4, 12, 0, 4);
        sidebarColumn_->addWidget(caption);
        for (const QString& sql : model_->history()) {
            auto* h = new SidebarRow(sql,
                                     {QString(), {}, [] { return Theme::monoFont(11); },
                                      [] { return Theme::secondaryText(); }, 2},
                                     sidebar_);
            h->setProperty("row", int(historyRow));
            // One click puts the query into the editor, a double click runs it.
            connect(h, &QAbstractButton::clicked, model_, [this, sql] { model_->setSql(sql); });
            connect(h, &SidebarRow::doubleClicked, model_, [this, sql] { model_->run(sql); });
            sidebarColumn_->addWidget(h);
        }
    }
    sidebarColumn_->addStretch(1);
    // Made while the page is on screen: shown at once, not a turn later.
    for (QWidget* w : sidebar_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->show();
    // The Realm hint depends on the shown database, which may have changed along with the list.
    refreshToolbar();
}

void DatabaseView::refreshToolbar()
{
    run_->setEnabled(model_->canRun());
    const DbInfo* shown = model_->resolved();
    realm_->setVisible(shown && shown->kind == u"realm");
    const DbResult* r = model_->result();
    // The line needs a result without an error and with a time of zero or more: 0 ms is shown,
    // while -1 hides it.
    const bool line = r && r->ms >= 0 && r->error.isEmpty();
    line_->setVisible(line);
    line_->setText(line ? DatabaseModel::resultLine(*r) : QString());
}

// The result may be null, and the grid is given it either way.
void DatabaseView::refreshResult()
{
    grid_->setResult(model_->result());
    refreshToolbar();
}

} // namespace mirelto
