/*
 * Shows one query result as a sortable table with a footer, or as a short done message when the
 * result has no columns. The model leaves the rows in place and sorts by switching to another list
 * of row indexes, so a row has two numbers: its position on screen and its index in the result.
 * Selection and copying go by the index, stripes by the position. Clicks on the table and the
 * header change the model, whose signals bring the repaint, while the outer widget wires these
 * parts together and builds the copy and export menus.
 */
#include "backend/views/DBGrid.h"

#include "localisation/FeatureStrings.h"
#include "panels/PanelClipboard.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/EmptyState.h"
#include "ui/views/ExportPanel.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/InsetBox.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace mirelto {

namespace {

// Shared by the vertical header's section size and the delegate's size hint, so the two agree.
constexpr int rowHeight = 24;
constexpr int headerHeight = 28;

// Worked out on each call, so a changed theme shows at the next paint.
QColor separator()
{
    return GlassPaint::alpha(Theme::fg(), GlassPaint::dark() ? 0.08 : 0.10);
}

// The pinned header: names, the sort chevron and a hairline after each cell.
class GridHeader : public QHeaderView {
public:
    GridHeader(DBGridModel* model, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), model_(model)
    {
        // A QHeaderView made by hand is not clickable by default, and without this sectionClicked
        // would never arrive to sort the grid.
        setSectionsClickable(true);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
        setFixedHeight(headerHeight);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
    }

protected:
    // The whole strip is drawn here: the style would paint the space past
    // the last column in its own colours.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        const QRect all = viewport()->rect();
        // The right edge of the last column as scrolled, or 0 without columns. Three columns of
        // 100 pixels scrolled by 50 end at 300 - 50 = 250, and nothing is painted past that.
        const int end = count() ? sectionViewportPosition(logicalIndex(count() - 1)) + sectionSize(logicalIndex(count() - 1)) : 0;
        p.fillRect(QRect(0, 0, std::min(end, all.width()), all.height()), GlassPaint::alpha(Theme::solidSurface(), 0.96));
        // Starts at the column under the left edge and stops beyond the right one, so columns out
        // of sight are not painted. Without columns visualIndexAt gives -1 and the loop does not
        // run.
        for (int v = visualIndexAt(0); v >= 0 && v < count(); ++v) {
            const int logical = logicalIndex(v);
            const int x = sectionViewportPosition(logical);
            if (x > all.width())
                break;
            paintSection(&p, QRect(x, 0, sectionSize(logical), all.height()), logical);
        }
        p.fillRect(QRect(0, all.height() - 1, std::min(end, all.width()), 1), separator());
    }

    void paintSection(QPainter* p, const QRect& rect, int section) const override
    {
        p->save();
        // Leaves 8 pixels on either side and one more for the hairline, so a section 100 wide has
        // 83 for its label. A sorted column gives up 12 of those for the chevron, a gap of 4 and
        // an icon of 8, which leaves 71 for the name.
        const QRect label = rect.adjusted(8, 0, -9, 0);
        const QFont font = Theme::systemFont(11.5, QFont::DemiBold);
        p->setFont(font);
        p->setPen(Theme::text());
        const QString name = model_->headerData(section, Qt::Horizontal).toString();
        const bool sorted = model_->sortColumn() == section;
        const int chevron = sorted ? 12 : 0;
        const QFontMetrics metrics(font);
        // A very narrow column could make the width negative, so it is held at 0.
        const QString shown = metrics.elidedText(name, Qt::ElideRight, std::max(0, label.width() - chevron));
        p->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    BidiText::shown(shown, p->layoutDirection()));
        if (sorted) {
            // Measured from the name as cut, so the chevron sits right after the visible text and
            // not at the column's edge.
            const int x = label.left() + metrics.horizontalAdvance(shown) + 4;
            const QPixmap icon = Symbols::pixmap(model_->ascending() ? Symbols::name("chevron.up")
                                                                     : Symbols::name("chevron.down"),
                                                 8, Theme::text(), p->device()->devicePixelRatioF());
            p->drawPixmap(QPoint(x, rect.center().y() - 4), icon);
        }
        // Falls on the last pixel inside the section, the one DBGrid adds to each column's width.
        p->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), separator());
        p->restore();
    }

private:
    DBGridModel* model_;
};

// Cells painted from the model's texts; the row plate follows the selected
// row index and the display position's stripe.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the whole cell without calling the base class, so the style adds no selection or
    // focus marks of its own.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Holds only while the view uses a DBGridModel directly; with a proxy model in between
        // this cast would be wrong.
        const auto* model = static_cast<const DBGridModel*>(index.model());
        p->save();
        const QRect r = option.rect;
        const bool dark = GlassPaint::dark();
        // Compares indexes in the result, so the highlight stays with its row when sorting moves
        // it. It is tested before the stripe, so a selected row shows the accent alone.
        if (model->selectedRow() == index.data(DBGridModel::RowRole).toLongLong())
            p->fillRect(r, GlassPaint::alpha(Theme::accent(), dark ? 0.12 : 0.14));
        else if (index.row() % 2 == 1)
            p->fillRect(r, GlassPaint::alpha(Theme::fg(), dark ? 0.022 : 0.03));
        QFont font = Theme::monoFont(11.5);
        // A cell without a value is drawn dimmer and in italics, which tells it from a cell that
        // holds the same text.
        const bool absent = index.data(DBGridModel::AbsentRole).toBool();
        if (absent) {
            font.setItalic(true);
            p->setPen(GlassPaint::alpha(Theme::secondaryText(), 0.7));
        } else {
            p->setPen(Theme::text());
        }
        p->setFont(font);
        const QRect text = r.adjusted(8, 0, -8, 0);
        // Measured with the font as it is drawn, italics included, so the cut fits the cell.
        const QString shown = QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, text.width());
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    BidiText::shown(shown, p->layoutDirection()));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {60, rowHeight}; }
};

// A click anywhere on a row selects it; the view's own selection is off.
class GridTable : public QTableView {
public:
    using QTableView::QTableView;

protected:
    // A right press opens the menu without moving the selection. A press below the last row has no
    // valid index and leaves the selection alone too.
    void mousePressEvent(QMouseEvent* event) override
    {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid() && event->button() == Qt::LeftButton)
            static_cast<DBGridModel*>(model())->select(at.data(DBGridModel::RowRole).toLongLong());
        QTableView::mousePressEvent(event);
    }
};

} // namespace

// Starts with no sort column. shown_ points to a list obtained from order_ and is no copy, so
// order_ has to be declared, and so built, before it.
DBGridModel::DBGridModel(const DBResultSet& result, QObject* parent)
    : QAbstractTableModel(parent)
    , result_(result)
    , order_(result)
    , shown_(&order_.order(std::nullopt, true))
    , widths_(DBGridRules::widths(result))
{
}

// The first click on a column sorts it ascending and further clicks on it flip the direction.
// Another column starts ascending again, and no click leads back to the unsorted order.
void DBGridModel::clickHeader(qsizetype column)
{
    if (column < 0 || column >= result_.columns.size())
        return;
    if (sortColumn_ == column) {
        ascending_ = !ascending_;
    } else {
        sortColumn_ = column;
        ascending_ = true;
    }
    // The list is switched between the two signals because views must hear of the change before a
    // position starts to mean another row. The hint tells them that rows moved and columns did
    // not.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    shown_ = &order_.order(sortColumn_, ascending_);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // Covers the whole header, since the chevron may leave one column and appear in another.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Takes an index in the result, not a screen position. An index outside the rows, such as the -1
// of rowAt, is ignored. So is the row already selected: clicking it again neither clears it nor
// signals.
void DBGridModel::select(qsizetype row)
{
    if (row < 0 || size_t(row) >= result_.rows.size() || selectedRow_ == row)
        return;
    selectedRow_ = row;
    Q_EMIT selectionChanged();
    // The old and the new row can be anywhere on screen after a sort, so the whole grid is
    // reported instead of two rows.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

// Turns a screen position into an index in the result. With shown_ holding 2, 0, 1, position 0
// gives 2 and position 3 gives -1.
qsizetype DBGridModel::rowAt(int position) const
{
    return position >= 0 && size_t(position) < shown_->size() ? (*shown_)[size_t(position)] : -1;
}

// The table is flat, so a valid parent, which would be a cell, has no rows below it.
int DBGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_->size());
}

int DBGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(result_.columns.size());
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Only rows go through the sort order; the column number is used as it comes.
    const qsizetype row = rowAt(index.row());
    const auto& cell = DBGridRules::cell(result_, row, index.column());
    switch (role) {
    case Qt::DisplayRole:
        return DBGridRules::shown(cell);
    case Qt::ToolTipRole:
        return DBGridRules::tooltip(cell);
    // The delegate and the mouse handler get the result index through this role, so neither needs
    // to know about the sort.
    case RowRole:
        return qlonglong(row);
    case AbsentRole:
        return !cell.has_value();
    default:
        return {};
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= result_.columns.size())
        return {};
    // The tooltip carries the full name, which the header may have cut short.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return result_.columns[section];
    return {};
}

DBGrid::DBGrid(const DBResultSet& result, QWidget* parent)
    : QWidget(parent)
    , result_(result)
    , saver_([](QWidget* p, const QString& text, const QString& name) { ExportPanel::save(p, text, name); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Columns decide this, not rows: a query that matched nothing still gets a table with its
    // header.
    const bool table = !result.columns.isEmpty();
    if (table) {
        auto* holder = new QWidget(this);
        auto* padding = new QVBoxLayout(holder);
        padding->setContentsMargins(12, 8, 12, 0);
        auto* well = new InsetBox(10, holder);
        auto* inside = new QVBoxLayout(well);
        inside->setContentsMargins(1, 1, 1, 1);
        model_ = new DBGridModel(result, this);
        table_ = new GridTable(well);
        table_->setModel(model_);
        auto* header = new GridHeader(model_, table_);
        // The table already has its model, which the header takes over here; that gives it the
        // sections whose widths are set below.
        table_->setHorizontalHeader(header);
        table_->setItemDelegate(new GridDelegate(table_));
        table_->setFrameShape(QFrame::NoFrame);
        table_->setShowGrid(false);
        table_->setWordWrap(false);
        table_->setSelectionMode(QAbstractItemView::NoSelection);
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->setFocusPolicy(Qt::NoFocus);
        table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        table_->verticalHeader()->hide();
        // Fixed sections keep the default size set next, so row heights do not depend on the
        // cells.
        table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table_->verticalHeader()->setDefaultSectionSize(rowHeight);
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        table_->viewport()->setAutoFillBackground(false);
        table_->setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
        header->setStretchLastSection(false);
        // Widths count 7 points per character, the advance of the code font
        // they were made for; ours may be wider, and the cells scale with it.
        // Each header cell is its width plus the hairline after it.
        const double scale =
            std::max(1.0, QFontMetricsF(Theme::monoFont(11.5)).horizontalAdvance(QLatin1Char('0')) / 7.0);
        const auto& widths = model_->widths();
        // At a scale of 1.2 a width of 100 becomes 120, and 121 with the hairline. A font narrower
        // than 7 points keeps the scale at 1.0, which gives 101.
        for (size_t c = 0; c < widths.size(); ++c)
            header->resizeSection(int(c), int(std::lround(widths[c] * scale)) + 1);
        connect(header, &QHeaderView::sectionClicked, model_, [this](int c) { model_->clickHeader(c); });
        connect(model_, &DBGridModel::selectionChanged, table_->viewport(), [this] { table_->viewport()->update(); });
        table_->setContextMenuPolicy(Qt::CustomContextMenu);
        // A scroll area reports this point in viewport coordinates, so the viewport maps it to the
        // screen. popup returns at once, so the menu has to delete itself on closing; as a child
        // of the grid it would otherwise stay until the grid is destroyed.
        connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            if (QMenu* menu = cellMenu(table_->indexAt(at), this)) {
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(table_->viewport()->mapToGlobal(at));
            }
        });
        inside->addWidget(table_);
        padding->addWidget(well);
        column->addWidget(holder, 1);
    } else {
        done_ = new EmptyState(Symbols::name("checkmark.circle"),
                               result.tag.isEmpty() ? BL::t("OK", "OK") : result.tag, QString(), QString(), this);
        column->addWidget(done_, 1);
    }

    auto* bar = new QWidget(this);
    auto* footer = new QHBoxLayout(bar);
    footer->setContentsMargins(14, 8, 14, 8);
    footer->setSpacing(10);
    auto add = [&](const QString& text, ThemedLabel::ColorRole color, ThemedLabel::FontRole font) {
        auto* label = new ThemedLabel(text, std::move(color), std::move(font), bar);
        // QLabel guesses the format by default, and a text that looks like markup would be
        // rendered instead of shown as it is.
        label->setTextFormat(Qt::PlainText);
        footer->addWidget(label);
        footer_.push_back(label);
    };
    const auto mono = [] { return Theme::monoFont(11); };
    if (table) {
        add(DBGridRules::rowCount(result), ThemedLabel::secondary(), mono);
        if (auto cut = DBGridRules::cutNote(result))
            add(*cut, [] { return Theme::orange(); }, [] { return Theme::systemFont(11); });
    }
    if (!result.tag.isEmpty())
        add(result.tag, ThemedLabel::secondary(), mono);
    add(DBGridRules::duration(result.ms), ThemedLabel::secondary(), mono);
    footer->addStretch(1);
    if (table) {
        auto* button = new StyledButton(BL::t("Export", "Экспорт"), Symbols::name("square.and.arrow.up"),
                                        GlassButtonStyle {26}, bar);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            QMenu* menu = exportMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
        footer->addWidget(button);
    }
    column->addWidget(bar);
}

// The texts come in the order the constructor added them: for a table the row count and a possible
// cut note, then the tag if there is one, then the duration.
QStringList DBGrid::footer() const
{
    QStringList out;
    for (const ThemedLabel* l : footer_)
        out << l->text();
    return out;
}

// Returns null over empty space or when there is no table, so the caller has to check. Otherwise
// the menu belongs to the given parent.
QMenu* DBGrid::cellMenu(const QModelIndex& index, QWidget* parent)
{
    if (!index.isValid() || !model_)
        return nullptr;
    // Resolved while the menu is built, so its actions keep to the same row even if the order
    // changes before one is chosen.
    const qsizetype row = model_->rowAt(index.row());
    const qsizetype column = index.column();
    auto* menu = new QMenu(parent);
    const QColor tint = Theme::text();
    menu->addAction(Symbols::icon(Symbols::name("tablecells"), tint), BL::t("Copy cell", "Скопировать ячейку"),
                    [this, row, column] {
                        PanelClipboard::copy(DBGridRules::copyCell(DBGridRules::cell(result_, row, column)));
                    });
    menu->addAction(Symbols::icon(Symbols::name("tablecells"), tint), BL::t("Copy row", "Скопировать строку"),
                    [this, row] { PanelClipboard::copy(DBGridRules::copyRow(result_, row)); });
    menu->addAction(Symbols::icon(Symbols::name("curlybraces"), tint),
                    BL::t("Copy row as JSON", "Скопировать строку как JSON"),
                    [this, row] { PanelClipboard::copy(result_.rowJSON(row)); });
    return menu;
}

// The CSV and JSON texts are made when an action is chosen, not when the menu opens. They are
// asked of the result without the sort order, so clicks on the header do not change what is
// exported.
QMenu* DBGrid::exportMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QColor tint = Theme::text();
    menu->addAction(Symbols::icon(Symbols::name("tablecells"), tint), QStringLiteral("CSV"),
                    [this] { saver_(this, result_.csv(), QStringLiteral("result.csv")); });
    menu->addAction(Symbols::icon(Symbols::name("curlybraces"), tint), QStringLiteral("JSON"),
                    [this] { saver_(this, result_.json(), QStringLiteral("result.json")); });
    menu->addSeparator();
    menu->addAction(Symbols::icon(Symbols::name("tablecells"), tint), BL::t("Copy as CSV", "Скопировать как CSV"),
                    [this] { PanelClipboard::copy(result_.csv()); });
    menu->addAction(Symbols::icon(Symbols::name("curlybraces"), tint), BL::t("Copy as JSON", "Скопировать как JSON"),
                    [this] { PanelClipboard::copy(result_.json()); });
    return menu;
}

} // namespace mirelto
