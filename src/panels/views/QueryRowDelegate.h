#pragma once

#include <QStyledItemDelegate>

namespace mirelto {

// One cached query: its state pill, the hash, the observer count and the
// time of its last update ("—" when never).
class QueryRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString updatedText(double updatedAt);

    struct Rects {
        QRect pill;
        QRect hash;
        QRect observers;
        QRect time;
    };
    // Mirrored in a right-to-left layout.
    static Rects rects(const QRect& row, const QModelIndex& index, Qt::LayoutDirection direction = Qt::LeftToRight);

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace mirelto
