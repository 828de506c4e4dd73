#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;
class QListView;
class QModelIndex;
class QSplitter;
class QTableView;
class QWidget;

namespace mirelto::PanelLists {

// The look and behaviour every captured-data list of the panels shares:
// frameless over the page's card, rows of their own heights scrolled by
// pixel, one selection, hover for the row plates.
void configure(QListView* list);
// The same for tables: whole rows selected, one line per cell in the code
// font, no grid, a transparent header in the secondary colour.
void configure(QTableView* table);

// Shows `row` as the view's one selected row (none for an invalid index)
// without the page hearing of it again. The view does not hear of it either,
// so it is told to repaint: else the row it no longer selects keeps its plate.
void showSelection(QAbstractItemView* view, const QModelIndex& row);

// The split of a list beside its detail: a hairline handle, panes that
// never collapse.
QSplitter* split(QWidget* parent);

// A table cell on one line in the code font at 12, cut at the end, in the
// colour the page gives it; it paints the row's selection and hover plates.
class CellDelegate : public QStyledItemDelegate {
public:
    using Color = std::function<QColor(const QModelIndex&)>;
    explicit CellDelegate(Color color, QObject* parent = nullptr);

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Color color_;
};

} // namespace mirelto::PanelLists
