/*
 * Cuts a picture into the parts that hold something, so that large clear, repeating or
 * one-coloured areas cost little memory, and paints it back from them. The constructor tries a
 * clear inside, then a run of equal columns, and otherwise keeps the whole; `grown` stretches a
 * small square picture, and `layered` builds fills and strips from two paint functions. They fill
 * `pieces_`, where each piece has a target in the picture and, unless it is a plain fill, a source
 * in a pixmap. Sizes and targets count device pixels, while the `area` given to `draw` is in
 * points.
 */
#include "ui/views/PiecedPicture.h"

#include "ui/views/BandedPaint.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace mirelto {

namespace {

// Columns of a repeating middle kept: a wider run costs memory, a narrower
// one more steps to draw.
constexpr int tileColumns = 32;
// The side of a layered picture's tiles: smaller ones find more of one
// colour, at more steps to draw.
constexpr int tileSide = 32;
// A row or column of a layer is a line of it where the layer covers it
// mostly unbroken over at least this many pixels.
constexpr int lineLeast = 16;

// Where a layer covers one row or column.
struct Span {
    int first = -1;
    int last = -1;
    int count = 0;
    // Positions must come in rising order and once each, or `last` and `count` would not match the
    // extent.
    void add(int at)
    {
        if (first < 0)
            first = at;
        last = at;
        ++count;
    }
    // At least half of the extent must be covered. Pixels 10 to 19 and 30 to 39 span 30 with 20
    // covered, so they make a line; with only 14 of the 30 covered they would not.
    bool line() const { return count > 0 && last - first + 1 >= lineLeast && count * 2 >= last - first + 1; }
};

const QRgb* rowOf(const QImage& image, int y)
{
    // Valid only for formats of 32 bits a pixel, hence the conversion to premultiplied ARGB before
    // any image gets here.
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

bool clear(const QImage& image, const QRect& part)
{
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const QRgb* row = rowOf(image, y);
        for (int x = part.left(); x <= part.right(); ++x) {
            // In a premultiplied format a fully transparent pixel is 0 in every channel, so one
            // comparison is enough. An empty part has no pixels to visit and counts as clear.
            if (row[x] != 0)
                return false;
        }
    }
    return true;
}

// The width of the band along the edges outside which the picture is clear,
// or -1 when a band that wide would save too little to be worth the pieces.
int frameBand(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    int band = 0;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = rowOf(image, y);
        const int edge = std::min(y, h - 1 - y);
        // Only pixels deeper than the band found so far can widen it.
        for (int x = band; x < w - band; ++x) {
            // A pixel's depth is its distance to the nearest edge. In a picture of 100 by 60, the
            // pixel at x 5, y 20 has depth 5 and needs a band of 6.
            if (qAlpha(row[x]) != 0)
                band = std::max(band, std::min({edge, x, w - 1 - x}) + 1);
        }
    }
    // The band may take up to a quarter of the shorter side: with 60 pixels, 15 passes and 16
    // gives -1. A wholly clear picture gives 0, which leaves the caller only empty strips.
    return band * 4 > std::min(w, h) ? -1 : band;
}

// The longest run of columns that are all alike, as [first, last].
std::pair<int, int> alikeColumns(const QImage& image)
{
    const int w = image.width();
    // alike[x]: column x is column x - 1 over every row seen so far.
    std::vector<char> alike(std::size_t(w), 1);
    if (w > 0)
        alike[0] = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = rowOf(image, y);
        for (int x = 1; x < w; ++x)
            alike[std::size_t(x)] &= char(row[x] == row[x - 1]);
    }
    std::pair<int, int> best{0, 0};
    int start = 0;
    // The step to `x == w` closes the last run. With marks 0, 1, 1, 0, 1 the run 0 to 2 is closed
    // at 3 and the run 3 to 4 at 5, and the first one wins. Equal lengths keep the earlier run.
    for (int x = 1; x <= w; ++x) {
        if (x < w && alike[std::size_t(x)])
            continue;
        if (x - 1 - start > best.second - best.first)
            best = {start, x - 1};
        start = x;
    }
    return best;
}

} // namespace

PiecedPicture::PiecedPicture(const QImage& source)
{
    QImage whole = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    size_ = whole.size();
    dpr_ = whole.devicePixelRatio();
    // The pieces are drawn in device pixels.
    whole.setDevicePixelRatio(1);
    const int w = whole.width();
    const int h = whole.height();
    if (size_.isEmpty())
        return;
    const int band = frameBand(whole);
    if (band >= 0 && w > 2 * band && h > 2 * band) {
        // The side strips leave out the corners, which the top and bottom ones already hold;
        // translucent pixels drawn twice would come out too strong.
        keep(whole, QRect(0, 0, w, band));
        keep(whole, QRect(0, h - band, w, band));
        keep(whole, QRect(0, band, band, h - 2 * band));
        keep(whole, QRect(w - band, band, band, h - 2 * band));
        return;
    }
    const auto [first, last] = alikeColumns(whole);
    // Runs shorter than 128 columns are not worth cutting. A run from 40 to 239 keeps 32 of its
    // 200 columns, and as they are all alike, the first 32 stand for the rest.
    if (last - first + 1 >= 4 * tileColumns) {
        keep(whole, QRect(0, 0, first, h));
        keep(whole, QRect(last + 1, 0, w - last - 1, h));
        const QRect tile(first, 0, tileColumns, h);
        if (!clear(whole, tile))
            pieces_.push_back({QPixmap::fromImage(whole.copy(tile)), QRect(QPoint(0, 0), tile.size()),
                               QRect(first, 0, last - first + 1, h), Fit::tiled, {}});
        return;
    }
    keep(whole, whole.rect());
}

void PiecedPicture::keep(const QImage& whole, const QRect& part)
{
    // Lets callers pass strips of no width, such as the left one when the run starts at column 0.
    if (part.isEmpty() || clear(whole, part))
        return;
    pieces_.push_back({QPixmap::fromImage(whole.copy(part)), QRect(QPoint(0, 0), part.size()), part, Fit::once, {}});
}

PiecedPicture PiecedPicture::grown(const QImage& source, QSize size, int middle)
{
    PiecedPicture out;
    QImage small = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.dpr_ = small.devicePixelRatio();
    small.setDevicePixelRatio(1);
    const int t = small.width();
    // The middle line is one point wide: whole device pixels of it.
    const int step = std::max(1, int(out.dpr_));
    // The square is split into `middle` pixels, the middle line and the rest. With a side of 42,
    // `middle` 20 and a ratio of 2, the line has 2 pixels and 20 remain after it.
    const int after = t - middle - step;
    Q_ASSERT(small.height() == t && size.width() >= t && size.height() >= t && after >= 0);
    // The assertion is gone from release builds, so sizes that do not fit give an empty picture
    // there.
    if (small.height() != t || size.width() < t || size.height() < t || after < 0)
        return out;
    out.size_ = size;
    const QPixmap pixmap = QPixmap::fromImage(small);
    // Corners keep their size and the middle takes what is left. Growing the 42 pixel square to
    // 300 by 100 gives columns of 20, 260 and 20 and rows of 20, 60 and 20.
    const int xs[3] = {0, middle, size.width() - after};
    const int ws[3] = {middle, size.width() - middle - after, after};
    const int hs[3] = {middle, size.height() - middle - after, after};
    const int ys[3] = {0, middle, size.height() - after};
    const int from[3] = {0, middle, middle + step};
    const int sizes[3] = {middle, step, after};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRect source(from[col], from[row], sizes[col], sizes[row]);
            const QRect target(xs[col], ys[row], ws[col], hs[row]);
            if (source.isEmpty() || target.isEmpty() || clear(small, source))
                continue;
            // All the pieces share one pixmap. A middle part is stretched only when its target
            // differs from its source.
            out.pieces_.push_back(
                {pixmap, source, target, source.size() == target.size() ? Fit::once : Fit::stretched, {}});
        }
    }
    return out;
}

PiecedPicture PiecedPicture::layered(QSize size, qreal dpr, const Paint& under, const Paint& over, qreal opacity)
{
    PiecedPicture out;
    out.size_ = size;
    out.dpr_ = dpr;
    if (size.isEmpty())
        return out;
    const int w = size.width();
    const int h = size.height();
    // Painted in bands as high as the tiles, in the whole picture's units.
    auto paintBand = [&](QImage& band, int top, const Paint& paint) {
        band.fill(Qt::transparent);
        QPainter p(&band);
        // The shift comes before the scale so that it counts device pixels, like `top`; the other
        // way round it would be multiplied by `dpr`.
        p.translate(0, -top);
        p.scale(dpr, dpr);
        paint(p);
    };
    QImage base(w, tileSide, QImage::Format_ARGB32_Premultiplied);
    QImage layer(w, tileSide, QImage::Format_ARGB32_Premultiplied);
    std::vector<Span> cols(static_cast<std::size_t>(w));
    // What the layer covers, as it ends up, column by column: a line's
    // column is kept in runs, anything else of it pixel by pixel.
    struct Covered {
        int y;
        QRgb color;
    };
    std::vector<std::vector<Covered>> covered(static_cast<std::size_t>(w));
    struct Strip {
        int y;
        int first;
        std::vector<QRgb> colors;
    };
    std::vector<Strip> rows;
    // Two band images are reused all the way down, so the whole picture is never held at once.
    // `paintBand` clears them first because they still hold the band above.
    for (int top = 0; top < h; top += tileSide) {
        const int high = std::min(tileSide, h - top);
        paintBand(base, top, under);
        // The tiles' colours, from what lies under the layer.
        const int across = (w + tileSide - 1) / tileSide;
        std::vector<std::optional<QRgb>> flat(static_cast<std::size_t>(across));
        for (int tx = 0; tx < across; ++tx) {
            const int left = tx * tileSide;
            const int right = std::min(w, left + tileSide);
            const QRgb c = rowOf(base, 0)[left];
            // Only opaque or fully clear tiles can be fills: the fill colour is made with
            // `QColor::fromRgb`, which drops the alpha.
            bool one = qAlpha(c) == 255 || c == 0;
            for (int y = 0; one && y < high; ++y) {
                const QRgb* row = rowOf(base, y);
                one = std::all_of(row + left, row + right, [c](QRgb px) { return px == c; });
            }
            if (one)
                flat[std::size_t(tx)] = c;
        }
        if (over) {
            paintBand(layer, top, over);
            std::vector<Span> spans(static_cast<std::size_t>(high));
            for (int y = 0; y < high; ++y) {
                const QRgb* row = rowOf(layer, y);
                for (int x = 0; x < w; ++x) {
                    if (row[x] != 0) {
                        spans[std::size_t(y)].add(x);
                        // A column's span grows across the bands, so whether it is a line is known
                        // only after the last one; until then its pixels wait in `covered`.
                        cols[std::size_t(x)].add(top + y);
                    }
                }
            }
            {
                // Blended in after the tiles were judged, so a thin line does not spoil the one
                // colour of the tiles it crosses. The block ends the painter before `base` is read
                // again.
                QPainter p(&base);
                p.setOpacity(opacity);
                p.drawImage(QPoint(0, 0), layer);
            }
            for (int y = 0; y < high; ++y) {
                // Colours are taken after blending, so the line pieces need no opacity of their
                // own. A strip also takes the gaps within its span, with the colours found there.
                const QRgb* ended = rowOf(base, y);
                const QRgb* row = rowOf(layer, y);
                const Span& span = spans[std::size_t(y)];
                if (span.line())
                    rows.push_back({top + y, span.first, std::vector<QRgb>(ended + span.first, ended + span.last + 1)});
                for (int x = 0; x < w; ++x) {
                    if (row[x] != 0)
                        covered[std::size_t(x)].push_back({top + y, ended[x]});
                }
            }
        }
        // Runs of tiles of one colour as fills, the rest copied into one
        // pixmap for the band.
        struct Run {
            int left;
            int right;
            std::optional<QRgb> color;
        };
        std::vector<Run> runs;
        for (int tx = 0; tx < across; ++tx) {
            const int left = tx * tileSide;
            const int right = std::min(w, left + tileSide);
            const std::optional<QRgb> c = flat[std::size_t(tx)];
            // Neighbours join when both are mixed or both have the same colour. At a width of 100,
            // two red tiles and two mixed ones give the runs 0 to 64 and 64 to 100, the last tile
            // being 4 wide.
            if (!runs.empty() && runs.back().color.has_value() == c.has_value() && (!c || *runs.back().color == *c))
                runs.back().right = right;
            else
                runs.push_back({left, right, c});
        }
        // The mixed runs are packed side by side, so the pixmap is only as wide as their sum, 36
        // in that example.
        int kept = 0;
        for (const Run& run : runs)
            kept += run.color ? 0 : run.right - run.left;
        QPixmap band;
        if (kept > 0) {
            QImage copy(kept, high, QImage::Format_ARGB32_Premultiplied);
            int at = 0;
            for (const Run& run : runs) {
                if (run.color)
                    continue;
                for (int y = 0; y < high; ++y)
                    std::copy(rowOf(base, y) + run.left, rowOf(base, y) + run.right,
                              reinterpret_cast<QRgb*>(copy.scanLine(y)) + at);
                at += run.right - run.left;
            }
            band = QPixmap::fromImage(std::move(copy));
        }
        // Counts through the mixed runs in the same order as the copying did, so each finds its
        // own columns again. Clear runs leave no piece at all.
        int at = 0;
        for (const Run& run : runs) {
            const QRect target(run.left, top, run.right - run.left, high);
            if (!run.color) {
                out.pieces_.push_back({band, QRect(at, 0, target.width(), high), target, Fit::once, {}});
                at += target.width();
            } else if (*run.color != 0) {
                out.pieces_.push_back({{}, {}, target, Fit::filled, QColor::fromRgb(*run.color)});
            }
        }
    }
    // The lines over the tiles: the rows whole, the columns in runs, and
    // whatever else the layer covered pixel by pixel, each in one pixmap.
    auto onRow = [&rows](int x, int y) {
        // The search relies on `rows` being sorted by `y`, which holds because bands and their
        // rows are visited from the top down.
        const auto it = std::lower_bound(rows.begin(), rows.end(), y, [](const Strip& s, int at) { return s.y < at; });
        return it != rows.end() && it->y == y && x >= it->first && x < it->first + int(it->colors.size());
    };
    struct Column {
        int x;
        int y;
        std::vector<QRgb> colors;
    };
    std::vector<Column> columns;
    for (int x = 0; x < w; ++x) {
        const bool line = cols[std::size_t(x)].line();
        for (const Covered& c : covered[std::size_t(x)]) {
            // A pixel already on a row strip is left out, except in a column that is a line
            // itself. There it stays, or each crossing row would break the column into two runs.
            if (!line && onRow(x, c.y))
                continue;
            // Pixels come in rising `y`, so a run grows while the next one follows directly: 3, 4,
            // 5 and 9 give a run of three and a run of one.
            if (!columns.empty() && columns.back().x == x && columns.back().y + int(columns.back().colors.size()) == c.y)
                columns.back().colors.push_back(c.color);
            else
                columns.push_back({x, c.y, {c.color}});
        }
        // Swapping with an empty vector frees the memory right away, which `clear` would not do.
        std::vector<Covered>().swap(covered[std::size_t(x)]);
    }
    if (!rows.empty()) {
        int longest = 0;
        for (const Strip& strip : rows)
            longest = std::max(longest, int(strip.colors.size()));
        // One strip to a row of the pixmap, as wide as the longest. What is left beside a shorter
        // strip stays transparent and outside its source.
        QImage strips(longest, int(rows.size()), QImage::Format_ARGB32_Premultiplied);
        strips.fill(Qt::transparent);
        for (int i = 0; i < int(rows.size()); ++i)
            std::copy(rows[std::size_t(i)].colors.begin(), rows[std::size_t(i)].colors.end(),
                      reinterpret_cast<QRgb*>(strips.scanLine(i)));
        const QPixmap pixmap = QPixmap::fromImage(std::move(strips));
        for (int i = 0; i < int(rows.size()); ++i) {
            const Strip& strip = rows[std::size_t(i)];
            const int length = int(strip.colors.size());
            out.pieces_.push_back({pixmap, QRect(0, i, length, 1), QRect(strip.first, strip.y, length, 1), Fit::once, {}});
        }
    }
    if (!columns.empty()) {
        int longest = 0;
        for (const Column& column : columns)
            longest = std::max(longest, int(column.colors.size()));
        // The same packing turned on its side: each run takes one column of the pixmap.
        QImage strips(int(columns.size()), longest, QImage::Format_ARGB32_Premultiplied);
        strips.fill(Qt::transparent);
        for (int i = 0; i < int(columns.size()); ++i) {
            for (int y = 0; y < int(columns[std::size_t(i)].colors.size()); ++y)
                reinterpret_cast<QRgb*>(strips.scanLine(y))[i] = columns[std::size_t(i)].colors[std::size_t(y)];
        }
        const QPixmap pixmap = QPixmap::fromImage(std::move(strips));
        for (int i = 0; i < int(columns.size()); ++i) {
            const Column& column = columns[std::size_t(i)];
            const int length = int(column.colors.size());
            out.pieces_.push_back({pixmap, QRect(i, 0, 1, length), QRect(column.x, column.y, 1, length), Fit::once, {}});
        }
    }
    return out;
}

qsizetype PiecedPicture::bytes() const
{
    qsizetype sum = 0;
    for (auto piece = pieces_.begin(); piece != pieces_.end(); ++piece) {
        // A shared pixmap counts once.
        if (piece->pixmap.isNull())
            continue;
        const qint64 key = piece->pixmap.cacheKey();
        // Only earlier pieces are compared, so the first user of a pixmap counts it, at 4 bytes a
        // pixel. The work grows with the square of the number of pieces.
        if (std::none_of(pieces_.begin(), piece, [key](const Piece& p) { return p.pixmap.cacheKey() == key; }))
            sum += qsizetype(piece->pixmap.width()) * piece->pixmap.height() * 4;
    }
    return sum;
}

void PiecedPicture::draw(QPainter& painter, const QRect& area) const
{
    if (pieces_.empty())
        return;
    // The area in device pixels, grown to whole ones.
    const QRect within = area.isNull()
        ? QRect(QPoint(0, 0), size_)
        : QRectF(area.x() * dpr_, area.y() * dpr_, area.width() * dpr_, area.height() * dpr_).toAlignedRect();
    painter.save();
    // In device pixels, where the pieces were cut.
    painter.scale(1 / dpr_, 1 / dpr_);
    // Smoothing would mix in neighbouring pixels of a shared pixmap, such as the next strip.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The order matters: `layered` puts its lines after the tiles they cover.
    for (const Piece& piece : pieces_) {
        if (!piece.target.intersects(within))
            continue;
        switch (piece.fit) {
        case Fit::once: {
            // Only the part within, the same part of the source.
            const QRect target = piece.target.intersected(within);
            // For a target from 100 with width 50 and an area from 110, the source moves by 10.
            // Its width is then taken from the cut target, 40.
            const QRect source = piece.source.translated(target.topLeft() - piece.target.topLeft());
            BandedPaint::draw(painter, piece.pixmap, QRect(source.topLeft(), target.size()), target);
            break;
        }
        // Stretched and tiled pieces are passed with their whole target, even where it reaches
        // past `within`.
        case Fit::stretched:
            BandedPaint::draw(painter, piece.pixmap, piece.source, piece.target);
            break;
        case Fit::tiled:
            BandedPaint::tile(painter, piece.pixmap, piece.target);
            break;
        case Fit::filled:
            BandedPaint::fill(painter, piece.target.intersected(within), piece.color);
            break;
        }
    }
    painter.restore();
}

} // namespace mirelto
