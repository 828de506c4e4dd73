#pragma once

#include <QStyledItemDelegate>

class QTreeView;

namespace mirelto {

// Paints one line of a JSON tree: the key and ":" in the key colour, then
// the value in the colour of its kind on at most three lines.
class JSONTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit JSONTreeDelegate(QTreeView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QFont font();
    static constexpr int gap = 6;
    static constexpr int padY = 2;

private:
    // The width the value text gets on this line of the view.
    int valueWidth(const QModelIndex& index, int labelWidth) const;
    static QColor colorOf(const QModelIndex& index);
    static QString labelText(const QModelIndex& index);

    QTreeView* view_;
};

} // namespace mirelto
