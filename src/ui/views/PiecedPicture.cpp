#include "ui/views/PiecedPicture.h"

#include "ui/views/BandedPaint.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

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
    void add(int at)
    {
        if (first < 0)
            first = at;
        last = at;
        ++count;
    }
    bool line() const { return count > 0 && last - first + 1 >= lineLeast && count * 2 >= last - first + 1; }
    bool holds(int at) const { return line() && at >= first && at <= last; }
};

const QRgb* rowOf(const QImage& image, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

bool clear(const QImage& image, const QRect& part)
{
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const QRgb* row = rowOf(image, y);
        for (int x = part.left(); x <= part.right(); ++x) {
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
            if (qAlpha(row[x]) != 0)
                band = std::max(band, std::min({edge, x, w - 1 - x}) + 1);
        }
    }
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
        keep(whole, QRect(0, 0, w, band));
        keep(whole, QRect(0, h - band, w, band));
        keep(whole, QRect(0, band, band, h - 2 * band));
        keep(whole, QRect(w - band, band, band, h - 2 * band));
        return;
    }
    const auto [first, last] = alikeColumns(whole);
    if (last - first + 1 >= 4 * tileColumns) {
        keep(whole, QRect(0, 0, first, h));
        keep(whole, QRect(last + 1, 0, w - last - 1, h));
        const QRect tile(first, 0, tileColumns, h);
        if (!clear(whole, tile))
            pieces_.push_back({QPixmap::fromImage(whole.copy(tile)), QRect(QPoint(0, 0), tile.size()),
                               QRect(first, 0, last - first + 1, h), Fit::tiled});
        return;
    }
    keep(whole, whole.rect());
}

void PiecedPicture::keep(const QImage& whole, const QRect& part)
{
    if (part.isEmpty() || clear(whole, part))
        return;
    pieces_.push_back({QPixmap::fromImage(whole.copy(part)), QRect(QPoint(0, 0), part.size()), part, Fit::once});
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
    const int after = t - middle - step;
    Q_ASSERT(small.height() == t && size.width() >= t && size.height() >= t && after >= 0);
    if (small.height() != t || size.width() < t || size.height() < t || after < 0)
        return out;
    out.size_ = size;
    const QPixmap pixmap = QPixmap::fromImage(small);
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
            out.pieces_.push_back(
                {pixmap, source, target, source.size() == target.size() ? Fit::once : Fit::stretched});
        }
    }
    return out;
}

PiecedPicture PiecedPicture::layered(QImage under, const QImage& overSource, qreal opacity)
{
    PiecedPicture out;
    QImage base = std::move(under).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.size_ = base.size();
    out.dpr_ = base.devicePixelRatio();
    base.setDevicePixelRatio(1);
    const int w = base.width();
    const int h = base.height();
    if (out.size_.isEmpty())
        return out;
    QImage over = overSource.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    over.setDevicePixelRatio(1);
    Q_ASSERT(over.isNull() || over.size() == base.size());
    const bool lines = !over.isNull() && over.size() == base.size();
    std::vector<Span> rows(std::size_t(lines ? h : 0));
    std::vector<Span> cols(std::size_t(lines ? w : 0));
    for (int y = 0; lines && y < h; ++y) {
        const QRgb* row = rowOf(over, y);
        for (int x = 0; x < w; ++x) {
            if (row[x] != 0) {
                rows[std::size_t(y)].add(x);
                cols[std::size_t(x)].add(y);
            }
        }
    }
    // A tile is kept as one colour when `under` is that opaque colour all
    // over it (or clear), and the layer touches it only along its lines.
    const int across = (w + tileSide - 1) / tileSide;
    const int down = (h + tileSide - 1) / tileSide;
    std::vector<char> flat(std::size_t(across) * std::size_t(down), 1);
    for (int y = 0; lines && y < h; ++y) {
        const QRgb* row = rowOf(over, y);
        for (int x = 0; x < w; ++x) {
            if (row[x] != 0 && !rows[std::size_t(y)].holds(x) && !cols[std::size_t(x)].holds(y))
                flat[std::size_t(y / tileSide) * std::size_t(across) + std::size_t(x / tileSide)] = 0;
        }
    }
    std::vector<QRgb> colors(flat.size(), 0);
    for (int ty = 0; ty < down; ++ty) {
        for (int tx = 0; tx < across; ++tx) {
            const std::size_t at = std::size_t(ty) * std::size_t(across) + std::size_t(tx);
            const QRect tile = QRect(tx * tileSide, ty * tileSide, tileSide, tileSide).intersected(base.rect());
            const QRgb c = rowOf(base, tile.top())[tile.left()];
            bool one = flat[at] && (qAlpha(c) == 255 || c == 0);
            for (int y = tile.top(); one && y <= tile.bottom(); ++y) {
                const QRgb* row = rowOf(base, y);
                one = std::all_of(row + tile.left(), row + tile.right() + 1, [c](QRgb p) { return p == c; });
            }
            flat[at] = char(one);
            colors[at] = c;
        }
    }
    if (lines) {
        QPainter p(&base);
        p.setOpacity(opacity);
        p.drawImage(QPoint(0, 0), over);
    }
    // Band by band: runs of tiles of one colour as fills, the rest copied
    // into one pixmap for the band.
    for (int ty = 0; ty < down; ++ty) {
        const int top = ty * tileSide;
        const int rowsHere = std::min(tileSide, h - top);
        struct Run {
            int left;
            int right;
            bool one;
            QRgb color;
        };
        std::vector<Run> runs;
        for (int tx = 0; tx < across; ++tx) {
            const std::size_t at = std::size_t(ty) * std::size_t(across) + std::size_t(tx);
            const int left = tx * tileSide;
            const int right = std::min(w, left + tileSide);
            const bool one = flat[at];
            if (!runs.empty() && runs.back().one == one && (!one || runs.back().color == colors[at]))
                runs.back().right = right;
            else
                runs.push_back({left, right, one, colors[at]});
        }
        int kept = 0;
        for (const Run& run : runs)
            kept += run.one ? 0 : run.right - run.left;
        QPixmap band;
        if (kept > 0) {
            QImage copy(kept, rowsHere, QImage::Format_ARGB32_Premultiplied);
            int at = 0;
            for (const Run& run : runs) {
                if (run.one)
                    continue;
                for (int y = 0; y < rowsHere; ++y)
                    std::copy(rowOf(base, top + y) + run.left, rowOf(base, top + y) + run.right,
                              reinterpret_cast<QRgb*>(copy.scanLine(y)) + at);
                at += run.right - run.left;
            }
            band = QPixmap::fromImage(std::move(copy));
        }
        int at = 0;
        for (const Run& run : runs) {
            const QRect target(run.left, top, run.right - run.left, rowsHere);
            if (!run.one) {
                out.pieces_.push_back({band, QRect(at, 0, target.width(), rowsHere), target, Fit::once, {}});
                at += target.width();
            } else if (run.color != 0) {
                out.pieces_.push_back({{}, {}, target, Fit::filled, QColor::fromRgb(run.color)});
            }
        }
    }
    // The lines over them, as they ended up, all rows in one pixmap and all
    // columns in another.
    std::vector<int> lineRows, lineCols;
    int longestRow = 0, longestCol = 0;
    for (int y = 0; y < int(rows.size()); ++y) {
        if (rows[std::size_t(y)].line()) {
            lineRows.push_back(y);
            longestRow = std::max(longestRow, rows[std::size_t(y)].last - rows[std::size_t(y)].first + 1);
        }
    }
    for (int x = 0; x < int(cols.size()); ++x) {
        if (cols[std::size_t(x)].line()) {
            lineCols.push_back(x);
            longestCol = std::max(longestCol, cols[std::size_t(x)].last - cols[std::size_t(x)].first + 1);
        }
    }
    if (!lineRows.empty()) {
        QImage strips(longestRow, int(lineRows.size()), QImage::Format_ARGB32_Premultiplied);
        strips.fill(Qt::transparent);
        for (int i = 0; i < int(lineRows.size()); ++i) {
            const Span& span = rows[std::size_t(lineRows[std::size_t(i)])];
            const QRgb* from = rowOf(base, lineRows[std::size_t(i)]);
            std::copy(from + span.first, from + span.last + 1, reinterpret_cast<QRgb*>(strips.scanLine(i)));
        }
        const QPixmap pixmap = QPixmap::fromImage(std::move(strips));
        for (int i = 0; i < int(lineRows.size()); ++i) {
            const Span& span = rows[std::size_t(lineRows[std::size_t(i)])];
            const int length = span.last - span.first + 1;
            out.pieces_.push_back(
                {pixmap, QRect(0, i, length, 1), QRect(span.first, lineRows[std::size_t(i)], length, 1), Fit::once, {}});
        }
    }
    if (!lineCols.empty()) {
        QImage strips(int(lineCols.size()), longestCol, QImage::Format_ARGB32_Premultiplied);
        strips.fill(Qt::transparent);
        for (int i = 0; i < int(lineCols.size()); ++i) {
            const Span& span = cols[std::size_t(lineCols[std::size_t(i)])];
            for (int y = span.first; y <= span.last; ++y)
                reinterpret_cast<QRgb*>(strips.scanLine(y - span.first))[i] = rowOf(base, y)[lineCols[std::size_t(i)]];
        }
        const QPixmap pixmap = QPixmap::fromImage(std::move(strips));
        for (int i = 0; i < int(lineCols.size()); ++i) {
            const Span& span = cols[std::size_t(lineCols[std::size_t(i)])];
            const int length = span.last - span.first + 1;
            out.pieces_.push_back(
                {pixmap, QRect(i, 0, 1, length), QRect(lineCols[std::size_t(i)], span.first, 1, length), Fit::once, {}});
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Piece& piece : pieces_) {
        if (!piece.target.intersects(within))
            continue;
        switch (piece.fit) {
        case Fit::once: {
            // Only the part within, the same part of the source.
            const QRect target = piece.target.intersected(within);
            const QRect source = piece.source.translated(target.topLeft() - piece.target.topLeft());
            BandedPaint::draw(painter, piece.pixmap, QRect(source.topLeft(), target.size()), target);
            break;
        }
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
