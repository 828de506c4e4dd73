#pragma once

#include <QHash>
#include "panels/views/MeasuredList.h"

#include <QStyledItemDelegate>
#include <QUuid>

class QListView;

namespace mirelto {

// One row of the connection list: the state dot, the URL on one line and
// "state · frames · bytes[ · code]" under it, on the accent plate while
// selected; the first row, "All connections", has only its title.
class WsConnectionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// One frame: the direction arrow, the time, at most two lines of data and
// the size at the end. The data is cut by the model before any layout; a
// row is measured (one line or two) when it comes into view, and its height
// kept per frame and width.
class WsFrameDelegate : public QStyledItemDelegate, public LazyRows {
    Q_OBJECT
public:
    explicit WsFrameDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool measure(const QModelIndex& index) const override;

    static constexpr int inset = 8;
    static constexpr int gap = 8;
    static constexpr int arrowSize = 12;
    static constexpr int verticalInset = 4;

    struct Geometry {
        QRect arrow;
        QRect time;
        QRect data;
        QRect size;
    };
    Geometry geometry(const QRect& row, const QString& size) const;

private:
    int timeWidth() const;
    int lines(const QModelIndex& index, int width) const;
    // The width of the data of a row.
    int dataWidth(const QModelIndex& index) const;

    QListView* view_;
    mutable int timeWidth_ = -1;
    mutable bool timeWithMs_ = false;
    mutable int heightsWidth_ = -1;
    mutable QHash<QUuid, int> lines_;
};

} // namespace mirelto
