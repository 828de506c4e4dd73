#pragma once

#include "panels/views/MeasuredList.h"

#include <QStyledItemDelegate>

#include <map>

namespace mirelto {

// Paints one reported error: its kind badge and time over "name: message"
// on at most two lines. A row is measured when it comes into view, and its
// height kept while the width stays.
class ErrorRowDelegate : public QStyledItemDelegate, public LazyRows {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool measure(const QModelIndex& index) const override;

    static QColor kindColor(const QString& kind);
    static QFont badgeFont();
    static constexpr int messageLines = 2;
    static constexpr int inset = 8;

private:
    int textWidth() const;
    // A row's height with `text` pixels of message.
    int rowHeight(int text) const;
    // Measured heights by the rows' serials in the list, all at `heightsWidth_`.
    mutable std::map<qint64, int> heights_;
    mutable int heightsWidth_ = -1;
};

} // namespace mirelto
