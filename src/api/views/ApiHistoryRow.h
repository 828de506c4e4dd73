#pragma once

#include "api/ApiHistoryEntry.h"

#include <QFont>
#include <QRectF>

class QPainter;

namespace mirelto {

// One entry of the send history as the sidebar paints it: method, title
// and status pill over the time and the duration.
namespace ApiHistoryRow {

QFont titleFont();
QFont detailFont();
double height();

struct Parts {
    QRectF tag;
    QRectF title;
    QRectF pill;
    QRectF time;
    QRectF duration;
};
Parts parts(const QRectF& rect, const ApiHistoryEntry& entry);
void paint(QPainter& painter, const QRectF& rect, const ApiHistoryEntry& entry, bool hover);

} // namespace ApiHistoryRow

} // namespace mirelto
