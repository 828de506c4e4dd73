#pragma once

#include <QColor>
#include <QRect>

class QPainter;
class QPixmap;

// Qt's raster engine hands a blend of more than 96 rows to its global thread
// pool in pieces and waits for them; on a busy machine the wait costs more
// than the blend. These draw in bands of at most 64 rows, which stay on the
// calling thread.
namespace mirelto::BandedPaint {

void fill(QPainter& painter, const QRect& rect, const QColor& color);
// `source` in the picture's device pixels, drawn where it lies in the picture
// when the picture is drawn at the origin.
void draw(QPainter& painter, const QPixmap& picture, const QRect& source);
void draw(QPainter& painter, const QPixmap& picture);
// `source` of the picture drawn into `target`, stretched when their sizes
// differ.
void draw(QPainter& painter, const QPixmap& picture, const QRect& source, const QRect& target);
// The picture repeated across `target` from its top left.
void tile(QPainter& painter, const QPixmap& picture, const QRect& target);

} // namespace mirelto::BandedPaint
