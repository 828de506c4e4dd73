#pragma once

#include "store/Snapshots.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace mirelto {

// Where the app's screen sits, to scale, in the area the wireframe gets.
struct WireframeGeometry {
    static constexpr double fallbackWidth = 390;
    static constexpr double fallbackHeight = 844;

    // The app's screen in its points.
    QSizeF screen;
    double scale = 0;
    // The drawing's top-left corner in the area.
    QPointF origin;

    // The snapshot's screen, else the root's frame, else 390 × 844, centred
    // in `area` at the largest scale that fits.
    static WireframeGeometry make(const LayoutSnapshot& snapshot, QSizeF area);

    QRectF drawing() const;
    // A frame's box in area coordinates; none for numbers that are not
    // finite.
    std::optional<QRectF> box(const LayoutRect& frame) const;
    // The screen point under an area point; none outside the drawing.
    std::optional<QPointF> toScreen(QPointF areaPoint) const;
};

} // namespace mirelto
