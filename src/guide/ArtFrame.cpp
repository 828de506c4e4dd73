/*
 * Splits an element list into still runs and single moving elements, in paint order, and redraws
 * only what changed. The usual round is reset for a starting time, compose with an empty area for
 * the first picture, then advance and compose with the area it returned. The two are tied by the
 * motion stored as shown: advance updates it, and compose paints exactly that. Pictures of the
 * still runs and prepared moving elements are made inside compose, and made again when the pixel
 * ratio or the colours differ.
 */
#include "guide/ArtFrame.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

// Antialiasing spreads an edge into the next pixel.
constexpr int kMargin = 1;

// Rounds out to whole pixels, then adds the margin: an edge from 10.2 to 20.7 becomes 10 to 21,
// then 9 to 22.
QRect outward(const QRectF& r)
{
    return r.toAlignedRect().adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

// A negative product counts as zero, so the tests against zero below treat it as unseen. There is
// no upper limit.
double visibleOpacity(const ArtElement& e, const ArtMotion& m)
{
    return std::max(0.0, e.opacity * m.alpha);
}

} // namespace

// Keeps pointers into the given list, so the list must outlive this object and must not be
// resized. The lists of ArtLibrary meet this.
ArtFrame::ArtFrame(const std::vector<ArtElement>& elements, double width) : width_(width)
{
    for (const ArtElement& e : elements) {
        if (e.motion.isEmpty()) {
            // A still element joins the last layer only if that layer is a still run; after a
            // moving one a new run starts, or the element would be painted beneath it. In "select"
            // the seven shapes before the pulsing circle form one run and the cursor after it
            // another, giving three layers.
            if (layers_.empty() || layers_.back().moving >= 0)
                layers_.emplace_back();
            layers_.back().still.push_back(&e);
            layers_.back().reach |= ArtStyle::reach(e);
            continue;
        }
        // The layer stores an index, not a pointer, because moving_ may reallocate as it grows.
        // Motion starts at time 0, so compose has something to draw even before reset.
        Layer layer;
        layer.moving = int(moving_.size());
        layers_.push_back(std::move(layer));
        moving_.push_back({&e, ArtStyle::reach(e), ArtMotion::at(e.motion, 0), {}});
    }
}

// The drawing is 200 by 150 units, hence the factor 0.75. Each side is rounded on its own: width
// 150 at ratio 1.5 gives 225 by 168.75, so 225 by 169 pixels.
QSize ArtFrame::pixels(qreal ratio) const
{
    return (QSizeF(width_, width_ * 0.75) * ratio).toSize();
}

// Skips the thresholds of advance and reports no area, so the next compose needs an empty area to
// redraw everything.
void ArtFrame::reset(double time)
{
    for (Moving& m : moving_)
        m.shown = ArtMotion::at(m.element->motion, time);
}

QRect ArtFrame::deviceBounds(const Moving& m, const ArtMotion& motion, qreal ratio) const
{
    return outward(ArtStyle::placement(*m.element, ratio * width_ / 200, motion).mapRect(m.reach));
}

// An empty result means that nothing needs drawing, while compose takes an empty area as the whole
// illustration. The caller has to tell the two apart.
QRegion ArtFrame::advance(double time, qreal ratio)
{
    const QTransform toPoints = QTransform::fromScale(1 / ratio, 1 / ratio);
    QRegion area;
    for (Moving& m : moving_) {
        // Compared with the motion last drawn, not the one last asked for, so slow movement adds
        // up: at 0.2 pixel a call, the third call reaches 0.6 and counts.
        const ArtMotion next = ArtMotion::at(m.element->motion, time);
        const double was = visibleOpacity(*m.element, m.shown), now = visibleOpacity(*m.element, next);
        const QTransform from = ArtStyle::placement(*m.element, ratio * width_ / 200, m.shown);
        const QTransform to = ArtStyle::placement(*m.element, ratio * width_ / 200, next);
        // The corners of the reach move furthest; they stand for the shape.
        double moved = 0;
        const QRectF& r = m.reach;
        for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            const QPointF d = to.map(corner) - from.map(corner);
            moved = std::max(moved, std::hypot(d.x(), d.y()));
        }
        // The last test catches an element that appears or vanishes in a step too small for the
        // second, such as 0.01 to 0, which would otherwise leave a faint trace.
        const bool visible = moved >= 0.5 || std::abs(now - was) >= 1.0 / 64 || (was > 0) != (now > 0);
        if (!visible)
            continue;
        // Old and new places are both included, so the old paint is cleared. Rounding outwards in
        // points keeps every pixel: device 11 to 21 at ratio 2 is 5.5 to 10.5, stored as 5 to 11,
        // and compose maps that back to 10 to 22.
        if (was > 0 || now > 0)
            area |= toPoints.mapRect(QRectF(deviceBounds(m, m.shown, ratio) | deviceBounds(m, next, ratio))).toAlignedRect();
        // Must follow the area above, which still needs the old place. An element skipped earlier
        // keeps its old motion, so a partial redraw of it meets the pixels left outside the area.
        m.shown = next;
    }
    return area;
}

void ArtFrame::prepare(qreal ratio, const ArtStyle::Colours& colours)
{
    const double scale = ratio * width_ / 200;
    for (Moving& m : moving_)
        m.prepared = ArtStyle::prepare(*m.element, colours, scale);
    const QRect frame(QPoint(0, 0), pixels(ratio));
    for (Layer& layer : layers_) {
        if (layer.moving >= 0)
            continue;
        // Cut to the frame, so paint that would fall outside the image takes no memory.
        const QRect bounds = outward(QTransform::fromScale(scale, scale).mapRect(layer.reach)) & frame;
        layer.at = bounds.topLeft();
        // A run without visible pixels still gets a 1 by 1 picture, because a QPainter cannot
        // paint on an empty image.
        layer.picture = QImage(bounds.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        layer.picture.fill(Qt::transparent);
        QPainter p(&layer.picture);
        p.setRenderHint(QPainter::Antialiasing);
        // Whole device pixels, so the cut picture lines up with the frame.
        p.translate(-layer.at);
        for (const ArtElement* e : layer.still)
            ArtStyle::drawMoved(p, *e, scale, ArtMotion{}, colours);
    }
    // These two are the key compose checks before reusing the pictures. Time is not part of it, as
    // still runs do not depend on it.
    preparedRatio_ = ratio;
    preparedColours_ = colours;
}

void ArtFrame::compose(QImage& image, qreal ratio, const QRegion& area, const ArtStyle::Colours& colours)
{
    const QSize size = pixels(ratio);
    QRegion points = area;
    // A new image holds no earlier frame, so the requested area is dropped and everything is
    // drawn.
    if (image.size() != size || image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        points = {};
    }
    // With ratio 1 the painter works in device pixels, the unit of the clip and the layer
    // pictures. The real ratio is put back at the end.
    image.setDevicePixelRatio(1);
    // The extra point covers rounding; what reaches past the image is trimmed when the clip is
    // built.
    if (points.isEmpty())
        points = QRect(0, 0, int(std::ceil(width_)) + 1, int(std::ceil(width_ * 0.75)) + 1);
    if (preparedRatio_ != ratio || !(preparedColours_ == colours))
        prepare(ratio, colours);

    const double scale = ratio * width_ / 200;
    const QTransform toDevice = QTransform::fromScale(ratio, ratio);
    QRegion clip;
    for (const QRect& r : points)
        clip |= toDevice.mapRect(QRectF(r)).toAlignedRect() & image.rect();
    const QRect bounds = clip.boundingRect();
    QPainter p(&image);
    // One clip for the whole area, so that no element is drawn twice.
    p.setClipRegion(clip);
    // Source replaces the old pixels with transparency; in SourceOver a transparent fill would
    // change nothing. The mode has to be switched back before the layers are blended.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : clip)
        p.fillRect(r, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Layer& layer : layers_) {
        if (layer.moving < 0) {
            if (clip.intersects(QRect(layer.at, layer.picture.size())))
                p.drawImage(layer.at, layer.picture);
            continue;
        }
        const Moving& m = moving_[size_t(layer.moving)];
        const QRect reach = deviceBounds(m, m.shown, ratio);
        // The test against the bounding rectangle is the cheaper one and goes before the exact
        // test against the region.
        if (visibleOpacity(*m.element, m.shown) > 0 && reach.intersects(bounds) && clip.intersects(reach))
            ArtStyle::drawMoved(p, *m.element, m.prepared, scale, m.shown);
    }
    // Painting ends first, so the ratio is not changed on an image a painter still uses.
    p.end();
    image.setDevicePixelRatio(ratio);
}

} // namespace mirelto
