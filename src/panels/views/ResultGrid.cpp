/*
 * Shows one database answer as one of five stacked pages. setResult() turns the answer into a
 * Shows value, fills the error label or the table model to match, and uses the value itself as the
 * page index. The cell menu is built by menuFor(), which returns null where there is no cell, and
 * is opened from the table's context-menu signal.
 */
#include "panels/views/ResultGrid.h"

#include "localisation/L10n.h"
#include "panels/DatabaseModel.h"
#include "ui/PanelClipboard.h"
#include "panels/views/PanelLists.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Card.h"
#include "ui/views/EmptyState.h"
#include "ui/views/ThemedLabel.h"

#include <QHeaderView>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace mirelto {

// The pages must be added in the order of the Shows enumerators: nothing 0, running 1, error 2,
// table 3, noRows 4. A page inserted between them without a matching enumerator would make
// setResult() show the wrong one.
ResultGrid::ResultGrid(QWidget* parent) : QWidget(parent), model_(new ResultGridModel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    column->addWidget(stack_);
    stack_->addWidget(new EmptyState(Symbols::name("tablecells"),
                                     L10n::tr("Pick a table or write a query", "Выберите таблицу или напишите запрос"),
                                     QString(), std::nullopt, stack_));
    stack_->addWidget(new EmptyState(Symbols::name("hourglass"), L10n::tr("Running…", "Выполняется…"), QString(),
                                     QStringLiteral("loading"), stack_));
    auto* errorPage = new QWidget(stack_);
    auto* errorColumn = new QVBoxLayout(errorPage);
    auto* card = new Card(12, errorPage);
    auto* cardLayout = new QVBoxLayout;
    error_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::monoFont(12); }, card);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cardLayout->addWidget(error_);
    card->setContent(cardLayout);
    errorColumn->addWidget(card);
    errorColumn->addStretch(1);
    stack_->addWidget(errorPage);
    table_ = new QTableView(stack_);
    table_->setModel(model_);
    table_->setItemDelegate(new PanelLists::CellDelegate(
        [](const QModelIndex& i) { return i.data(Qt::ForegroundRole).value<QColor>(); }, table_));
    PanelLists::configure(table_);
    // Set after PanelLists::configure(), so that these choices hold over whatever it sets: single
    // cells are selected, not whole rows.
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setDefaultSectionSize(160);
    // Fixed sections keep the header from measuring cell contents to size the rows.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    stack_->addWidget(table_);
    stack_->addWidget(new EmptyState(Symbols::name("tablecells"), L10n::tr("No rows", "Нет строк"), QString(),
                                     QStringLiteral("notfound"), stack_));
    // For a scroll area the signal's point is in viewport coordinates, which is what indexAt()
    // expects and why the viewport maps it to the screen. popup() returns at once, so the menu has
    // to delete itself on closing.
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = menuFor(table_->indexAt(at), this)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(table_->viewport()->mapToGlobal(at));
        }
    });
}

// The tests run in order, so a negative ms means running whatever else is set, and an error wins
// over columns. The table is chosen by columns, not rows: an answer with 2 columns and no rows
// still shows its header. A null answer brings back the first page.
void ResultGrid::setResult(const DbResult* r)
{
    if (!r)
        shows_ = Shows::nothing;
    else if (r->ms < 0)
        shows_ = Shows::running;
    else if (!r->error.isEmpty())
        shows_ = Shows::error;
    else if (!r->columns.isEmpty())
        shows_ = Shows::table;
    else
        shows_ = Shows::noRows;
    // r is read here just in the error state, which a null answer cannot reach. Other states clear
    // the old text.
    error_->setText(shows_ == Shows::error ? r->error.left(65536) : QString());
    // The table holds a copy only while it is shown.
    model_->setResult(shows_ == Shows::table ? r : nullptr);
    stack_->setCurrentIndex(int(shows_));
}

QMenu* ResultGrid::menuFor(const QModelIndex& index, QWidget* parent)
{
    if (!index.isValid() || !model_->cell(index.row(), index.column()))
        return nullptr;
    auto* menu = new QMenu(parent);
    const int row = index.row();
    // Taken when the menu is built and captured by value, so "Copy value" gives the text that was
    // clicked even if the model changes while the menu is open.
    const QString full = index.data(ResultGridModel::FullTextRole).toString();
    menu->addAction(Symbols::icon(Symbols::name("doc.on.doc"), Theme::text()), L10n::tr("Copy value", "Скопировать значение"),
                    [full] { PanelClipboard::copy(full); });
    menu->addAction(Symbols::icon(Symbols::name("curlybraces"), Theme::text()),
                    L10n::tr("Copy row as JSON", "Скопировать строку как JSON"),
                    [this, row] { PanelClipboard::copy(model_->rowJSON(row)); });
    return menu;
}

} // namespace mirelto
