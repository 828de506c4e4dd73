#include "share/ShareCardPaint.h"

#include "base/Parallel.h"
#include "ui/Shapes.h"

#include <QLinearGradient>
#include <QPaintEngine>

#include <algorithm>
#include <cmath>

namespace mirelto::ShareCardPaint {

namespace {

// The painter's own rounding of a premultiplied colour scaled by an alpha.
inline uint byteMul(uint x, uint a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffull) * a;
    t = (t + ((t >> 8) & 0xff00ff00ff00ffull) + 0x80008000800080ull) >> 8;
    t &= 0x00ff00ff00ff00ffull;
    return uint(t) | uint(t >> 24);
}

// Source over, as the painter blends a premultiplied colour over a pixel.
inline QRgb over(QRgb dst, QRgb src)
{
    return src + byteMul(dst, qAlpha(~src));
}

// The bitmap a painter draws straight into, where strips may be blended by
// hand; none where only the painter itself can draw.
QImage* bitmapOf(QPainter& p)
{
    if (p.device()->devType() != QInternal::Image || p.paintEngine()->type() != QPaintEngine::Raster
        || p.hasClipping() || !p.transform().isIdentity() || p.opacity() != 1
        || p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    auto* image = static_cast<QImage*>(p.device());
    const QImage::Format format = image->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

} // namespace

QRgb premultiplied(const QColor& c)
{
    return c.rgba64().premultiplied().toArgb32();
}

void blendStrips(QPainter& p, const std::vector<Strip>& strips)
{
    if (strips.empty())
        return;
    const double dpr = p.device()->devicePixelRatioF();
    QImage* image = bitmapOf(p);
    if (!image) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const Strip& s : strips) {
            const QRectF r(s.pixels.left() / dpr, s.pixels.top() / dpr, s.pixels.width() / dpr, s.pixels.height() / dpr);
            if (s.gradient)
                p.fillRect(r, *s.gradient);
            else
                p.fillRect(r, QColor::fromRgba(qUnpremultiply(s.color)));
        }
        p.restore();
        return;
    }
    const QRect bounds = image->rect();
    std::vector<QRect> rects;
    rects.reserve(strips.size());
    int top = bounds.bottom() + 1, bottom = bounds.top();
    for (const Strip& s : strips) {
        rects.push_back(s.pixels.intersected(bounds));
        if (!rects.back().isEmpty()) {
            top = std::min(top, rects.back().top());
            bottom = std::max(bottom, rects.back().bottom() + 1);
        }
    }
    // A gradient's colours come from the painter itself, filled into a
    // bitmap of the strip alone: rows of a few pixels lie side by side there.
    constexpr int band = 64;
    std::vector<QImage> shades(strips.size());
    for (size_t i = 0; i < strips.size(); ++i) {
        if (!strips[i].gradient || rects[i].isEmpty())
            continue;
        const QRect& r = rects[i];
        QImage shade(r.size(), QImage::Format_ARGB32_Premultiplied);
        shade.fill(Qt::transparent);
        shade.setDevicePixelRatio(dpr);
        QPainter sp(&shade);
        sp.setCompositionMode(QPainter::CompositionMode_Source);
        sp.translate(-r.left() / dpr, -r.top() / dpr);
        // In bands: the painter hands a fill of more than about a hundred
        // rows to its thread pool, which for a few pixels a row costs more
        // than the fill.
        for (int row = r.top(); row <= r.bottom(); row += band) {
            const int rows = std::min(band, r.bottom() + 1 - row);
            sp.fillRect(QRectF(r.left() / dpr, row / dpr, r.width() / dpr, rows / dpr), *strips[i].gradient);
        }
        sp.end();
        shades[i] = std::move(shade);
    }
    uchar* bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    // By strips in order of their tops, so each band of rows looks only at
    // those that cross it, in the order given.
    std::vector<size_t> byTop;
    for (size_t i = 0; i < strips.size(); ++i)
        if (!rects[i].isEmpty())
            byTop.push_back(i);
    std::stable_sort(byTop.begin(), byTop.end(), [&](size_t a, size_t b) { return rects[a].top() < rects[b].top(); });
    const int bands = (bottom - top + band - 1) / band;
    // Row by row across every strip: each row's pixels are fetched from
    // memory once. The bitmap is far larger than the caches, so the time is
    // spent waiting on memory, which a few threads wait on side by side.
    qsizetype work = 0;
    for (const QRect& r : rects)
        work += qsizetype(r.height());
    const int parts = work >= 100'000 ? std::min(Parallel::width(), bands) : 1;
    Parallel::run(parts, [&](int part) {
        std::vector<size_t> active;
        size_t next = 0;
        for (int b = bands * part / parts; b < bands * (part + 1) / parts; ++b) {
            const int from = top + b * band, to = std::min(bottom, from + band);
            active.erase(std::remove_if(active.begin(), active.end(), [&](size_t i) { return rects[i].bottom() < from; }),
                         active.end());
            for (; next < byTop.size() && rects[byTop[next]].top() < to; ++next)
                if (rects[byTop[next]].bottom() >= from)
                    active.push_back(byTop[next]);
            std::sort(active.begin(), active.end());
            for (int row = from; row < to; ++row) {
                auto* line = reinterpret_cast<QRgb*>(bits + row * stride);
                for (const size_t i : active) {
                    const QRect& r = rects[i];
                    if (row < r.top() || row > r.bottom())
                        continue;
                    QRgb* d = line + r.left();
                    if (strips[i].gradient) {
                        const auto* s = reinterpret_cast<const QRgb*>(shades[i].constScanLine(row - r.top()));
                        for (int x = 0; x < r.width(); ++x)
                            d[x] = over(d[x], s[x]);
                    } else {
                        const QRgb c = strips[i].color;
                        for (int x = 0; x < r.width(); ++x)
                            d[x] = over(d[x], c);
                    }
                }
            }
        }
    });
}

void strokeTall(QPainter& p, const QRectF& rect, double radius, const QPen& pen, std::vector<Strip>* sides)
{
    const double cap = 4 * radius + 8;
    const double dpr = p.device()->devicePixelRatioF();
    const QBrush brush = pen.brush();
    const bool plain = brush.style() == Qt::SolidPattern
        || (brush.style() == Qt::LinearGradientPattern && brush.gradient()->coordinateMode() == QGradient::LogicalMode);
    if (!p.transform().isIdentity() || !plain || !brush.transform().isIdentity() || rect.height() < 3 * cap
        || rect.width() < cap) {
        p.strokePath(Shapes::continuousRect(rect, radius), pen);
        return;
    }
    // Only the ends are stroked, as open paths cut flat on the device row
    // where the straight sides begin, which are strips of whole pixels.
    const int top = int(std::ceil((rect.top() + cap / 2) * dpr));
    const int bottom = int(std::floor((rect.bottom() - cap / 2) * dpr));
    QPen open(pen);
    open.setCapStyle(Qt::FlatCap);
    p.strokePath(Shapes::continuousRectEnd(rect, radius, true, top / dpr), open);
    p.strokePath(Shapes::continuousRectEnd(rect, radius, false, bottom / dpr), open);
    std::vector<Strip> own;
    std::vector<Strip>& strips = sides ? *sides : own;
    const double half = pen.widthF() / 2;
    for (const double x : {rect.left(), rect.right()}) {
        const int from = int(std::lround((x - half) * dpr)), to = int(std::lround((x + half) * dpr));
        if (to <= from)
            continue;
        Strip strip;
        strip.pixels = QRect(from, top, to - from, bottom - top);
        if (brush.style() == Qt::SolidPattern)
            strip.color = premultiplied(brush.color());
        else
            strip.gradient = *static_cast<const QLinearGradient*>(brush.gradient());
        strips.push_back(std::move(strip));
    }
    if (!sides)
        blendStrips(p, own);
}

QColor gradientAt(const QGradientStops& stops, double t)
{
    if (t <= stops.front().first)
        return stops.front().second;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (t > stops[i].first)
            continue;
        const double f = (t - stops[i - 1].first) / std::max(1e-9, stops[i].first - stops[i - 1].first);
        const QRgb a = qPremultiply(stops[i - 1].second.rgba()), b = qPremultiply(stops[i].second.rgba());
        auto mix = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
        return QColor::fromRgba(qUnpremultiply(qRgba(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)),
                                                      mix(qBlue(a), qBlue(b)), mix(qAlpha(a), qAlpha(b)))));
    }
    return stops.back().second;
}

void fillTall(QPainter& p, const QPainterPath& shape, const QRectF& rect, double radius, const QGradientStops& stops)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setStops(stops);
    const double dpr = p.device()->devicePixelRatioF();
    // The continuous corner bends over less than two radii.
    const double reach = 2 * radius;
    const int first = int(std::ceil((rect.top() + reach) * dpr));
    const int last = int(std::floor((rect.bottom() - reach) * dpr));
    auto whole = [dpr](double v) { return v * dpr == std::round(v * dpr); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!p.transform().isIdentity() || !whole(rect.left()) || !whole(rect.right()) || last - first < 64) {
        p.fillPath(shape, gradient);
        p.restore();
        return;
    }
    // Antialiased only across the rounded ends; between them, device rows
    // of one colour are filled as plain rectangles.
    const double out = 2;
    p.setClipRect(QRectF(rect.left() - out, rect.top() - out, rect.width() + 2 * out, first / dpr - rect.top() + out));
    p.fillPath(shape, gradient);
    p.setClipRect(QRectF(rect.left() - out, last / dpr, rect.width() + 2 * out, rect.bottom() - last / dpr + out));
    p.fillPath(shape, gradient);
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, false);
    auto colorOf = [&](int row) { return gradientAt(stops, ((row + 0.5) / dpr - rect.top()) / rect.height()).rgba(); };
    int runStart = first;
    QRgb run = colorOf(first);
    for (int row = first + 1; row <= last; ++row) {
        const QRgb c = row < last ? colorOf(row) : ~run;
        if (c == run)
            continue;
        p.fillRect(QRectF(rect.left(), runStart / dpr, rect.width(), (row - runStart) / dpr), QColor::fromRgba(run));
        runStart = row;
        run = c;
    }
    p.restore();
}

void fillRows(QImage& image, const QGradientStops& stops)
{
    const int width = image.width(), height = image.height();
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits();
    // A tall card's bitmap is new memory of a hundred megabytes and more,
    // whose first writing is mostly the system handing out its pages:
    // spread over a few threads, that goes several times faster.
    const int parts = height >= 2048 ? Parallel::width() : 1;
    Parallel::run(parts, [&](int part) {
        for (int row = height * part / parts; row < height * (part + 1) / parts; ++row) {
            const QRgb c = gradientAt(stops, (row + 0.5) / height).rgb();
            auto* line = reinterpret_cast<QRgb*>(bits + row * stride);
            std::fill(line, line + width, c);
        }
    });
}

} // namespace mirelto::ShareCardPaint
