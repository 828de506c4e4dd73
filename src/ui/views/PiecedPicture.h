#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QImage;
class QPainter;

namespace mirelto {

// A picture as large as a view, kept in the pieces it is made of rather than
// whole: a frame that is clear inside as the bands along its edges, a
// surface whose middle columns are all alike as its two ends and a few of
// those columns, repeated across when drawn. Drawn, it shows exactly what
// the whole picture shows, for a fraction of the memory.
class PiecedPicture {
public:
    PiecedPicture() = default;
    // Takes `whole` apart (its device pixel ratio included).
    explicit PiecedPicture(const QImage& whole);
    // `small` grown to `size` (device pixels) by stretching its middle row
    // and column (at `middle` from its top left), the way a rounded shape's
    // shadow grows: its corners kept as they are, what is clear left out.
    static PiecedPicture grown(const QImage& small, QSize size, int middle);
    // A picture of `size` (device pixels) at `dpr`: what `under` paints,
    // with what `over` paints on a clear layer of its own (lines along whole
    // rows and columns, such as a grid) drawn over it at `opacity`. Both are
    // painted band by band, in the whole picture's units, so that no
    // picture as large as the whole is ever made; it is kept as tiles of
    // the result, those where `under` is of one opaque colour as that colour
    // alone, and the lines as strips of the result.
    using Paint = std::function<void(QPainter&)>;
    static PiecedPicture layered(QSize size, qreal dpr, const Paint& under, const Paint& over, qreal opacity);

    bool isNull() const { return size_.isEmpty(); }
    // The whole picture's size in device pixels.
    QSize size() const { return size_; }
    // The bytes its pieces hold.
    qsizetype bytes() const;

    // Draws it with its top left at the origin, as the whole picture; only
    // what meets `area` (in the painter's units) when one is given.
    void draw(QPainter& painter, const QRect& area = QRect()) const;

private:
    enum class Fit { once, tiled, stretched, filled };
    struct Piece {
        // Pieces may share one pixmap, each showing a part of it.
        QPixmap pixmap;
        QRect source;
        QRect target;
        Fit fit = Fit::once;
        // Of a filled piece, opaque.
        QColor color;
    };
    void keep(const QImage& whole, const QRect& part);

    std::vector<Piece> pieces_;
    QSize size_;
    qreal dpr_ = 1;
};

} // namespace mirelto
