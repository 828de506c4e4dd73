#pragma once

#include "realtime/RealtimeRecords.h"

#include <QStyledItemDelegate>

class QListView;

namespace mirelto {

// The icon and colour of a log entry's direction.
namespace RealtimeArrow {
QString icon(RealtimeDirection direction);
QColor color(RealtimeDirection direction);
} // namespace RealtimeArrow

// One line of the realtime log: the direction arrow, the time, the event tag
// (not for "message"), the text on one line and the size; system entries in
// italic and the secondary colour, without a size. Only the start of a text
// is laid out, so a message of megabytes paints as fast as a short one.
class RealtimeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RealtimeRowDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int inset = 10;
    static constexpr int gap = 8;
    static constexpr int arrowWidth = 14;

private:
    QListView* view_;
    mutable int timeWidth_ = -1;
};

} // namespace mirelto
