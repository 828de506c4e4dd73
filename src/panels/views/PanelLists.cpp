/*
 * Sets up the shared look of lists and tables and paints table cells. Both configure overloads
 * leave the viewport unfilled and let a theme-following style sheet draw it clear, so what lies
 * behind shows through. The table overload also makes the palette's highlight transparent, which
 * leaves selection and hover plates to CellDelegate; a table set up here therefore needs that
 * delegate to show its selected row. showSelection moves the selection silently and repaints.
 */
#include "panels/views/PanelLists.h"

#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemeFollow.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QPainter>
#include <QSplitter>
#include <QTableView>

namespace mirelto::PanelLists {

void configure(QListView* list)
{
    list->setFrameShape(QFrame::NoFrame);
    // Rows may differ in height, so the view has to ask for each row's own size instead of reusing
    // the first one's.
    list->setUniformItemSizes(false);
    list->setResizeMode(QListView::Adjust);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAttribute(Qt::WA_Hover);
    // Hover plates need mouse moves with no button pressed, which Qt delivers to a widget only
    // with tracking on.
    list->setMouseTracking(true);
    list->viewport()->setAutoFillBackground(false);
    // The style's own scroll bar over a clear list is drawn black in every
    // theme; the thin one follows the theme as it changes.
    ThemeFollow::styleSheet(list, [] {
        return QStringLiteral("QListView { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
}

void configure(QTableView* table)
{
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setAttribute(Qt::WA_Hover);
    table->setMouseTracking(true);
    table->verticalHeader()->hide();
    // The same sum as CellDelegate::sizeHint: font height plus 8. The two must change together, or
    // the text and its row drift apart: a font 16 high gives rows of 24.
    table->verticalHeader()->setDefaultSectionSize(QFontMetrics(Theme::monoFont(12)).height() + 8);
    table->viewport()->setAutoFillBackground(false);
    QHeaderView* columns = table->horizontalHeader();
    columns->setMinimumSectionSize(24);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    // The cells paint their own selection; the style's row highlight stays out.
    QPalette palette = table->palette();
    palette.setColor(QPalette::Highlight, Qt::transparent);
    table->setPalette(palette);
    ThemeFollow::styleSheet(table, [] {
        return QStringLiteral("QTableView { background: transparent; }"
                              "QHeaderView { background: transparent; }"
                              "QHeaderView::section { background: transparent; border: none; color: %1;"
                              " font-size: 11pt; font-weight: 600; padding-left: 8px; }")
                   .arg(Theme::secondaryText().name())
            + GlassPaint::thinScrollBarStyle() + GlassPaint::thinScrollBarStyle(Qt::Horizontal);
    });
}

void showSelection(QAbstractItemView* view, const QModelIndex& row)
{
    QItemSelectionModel* selection = view->selectionModel();
    {
        // With the selection model's signals blocked, neither the page nor the view gets
        // currentChanged or selectionChanged. The block ends with this scope, before the repaint.
        const QSignalBlocker block(selection);
        if (row.isValid())
            selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            selection->clear();
    }
    view->viewport()->update();
}

QSplitter* split(QWidget* parent)
{
    auto* s = new QSplitter(Qt::Horizontal, parent);
    s->setChildrenCollapsible(false);
    s->setHandleWidth(1);
    return s;
}

CellDelegate::CellDelegate(Color color, QObject* parent) : QStyledItemDelegate(parent), color_(std::move(color)) { }

// Selection is tested before hover, so a selected row under the mouse keeps the selection plate.
// The save and restore pair keeps the font and pen from leaking into the next cell.
void CellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    const QRect r = option.rect;
    if (option.state.testFlag(QStyle::State_Selected))
        p->fillRect(r, GlassPaint::alpha(Theme::accent(), GlassPaint::dark() ? 0.28 : 0.18));
    else if (option.state.testFlag(QStyle::State_MouseOver))
        p->fillRect(r, GlassPaint::alpha(Theme::fg(), 0.05));
    const QFont f = Theme::monoFont(12);
    p->setFont(f);
    p->setPen(color_(index));
    // Insets of 8 and 4 leave 88 for the text in a cell 100 wide, and that reduced width is also
    // what the text is elided to.
    const QRect text = r.adjusted(8, 0, -4, 0);
    p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                BidiText::shown(QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, text.width()),
                                p->layoutDirection()));
    p->restore();
}

QSize CellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {60, QFontMetrics(Theme::monoFont(12)).height() + 8};
}

} // namespace mirelto::PanelLists
