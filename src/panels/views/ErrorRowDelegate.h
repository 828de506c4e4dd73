#pragma once

#include <QStyledItemDelegate>

namespace mirelto {

// Paints one reported error: its kind badge and time over "name: message"
// on at most two lines.
class ErrorRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QColor kindColor(const QString& kind);
    static QFont badgeFont();
    static constexpr int messageLines = 2;
    static constexpr int inset = 8;
};

} // namespace mirelto
