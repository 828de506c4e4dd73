#pragma once

#include "guide/ArtLibrary.h"
#include "guide/ArtMotion.h"

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <optional>
#include <vector>

class QPainter;

namespace mirelto {

// How each style class of an illustration fills and strokes its shape, in
// the colours of the active theme at the moment of drawing.
namespace ArtStyle {

// The theme colours the style classes use, taken at one moment, so that a
// drawing can be made off the main thread.
struct Colours {
    QColor fg, accent, text, onAccent, elevated, well, surface, green, red, orange, blue, purple;
    // The active theme's, read now; main thread only.
    static Colours current();
    bool operator==(const Colours&) const = default;
};

void draw(const ArtElement& element, QPainter& painter);
void draw(const ArtElement& element, QPainter& painter, const Colours& colours);

// Where drawing the element can put paint, in drawing units: its path's
// bounds widened by its stroke (antialiasing not included).
QRectF reach(const ArtElement& element);

// A whole illustration at `time` seconds, scaled so that its 200 units fill
// `size`'s width: each element on a fresh copy of the scaled painter,
// moved by its motion.
void canvas(QPainter& painter, const std::vector<ArtElement>& elements, QSizeF size, double time);

// One element of `canvas`: on a copy of the painter scaled by `scale`,
// moved by its motion at `time`.
void drawMoved(QPainter& painter, const ArtElement& element, double scale, double time);
// The same with the motion already worked out.
void drawMoved(QPainter& painter, const ArtElement& element, double scale, const ArtMotion& motion,
               const Colours& colours);

// An element made ready to be drawn many times at one device scale: each
// fill, and each stroke wider than two device pixels, as an outline of
// straight lines, so that no frame strokes or flattens curves again. Thinner
// strokes stay pens: the engine draws them as hairlines.
struct Prepared {
    struct Part {
        QPainterPath path;
        QColor colour;
        // Set for a stroke kept as a pen.
        std::optional<QPen> pen;
    };
    std::vector<Part> parts;
};
Prepared prepare(const ArtElement& element, const Colours& colours, double scale);
// `drawMoved` with a prepared element.
void drawMoved(QPainter& painter, const ArtElement& element, const Prepared& prepared, double scale,
               const ArtMotion& motion);

// The transform `drawMoved` applies on top of the painter's.
QTransform placement(const ArtElement& element, double scale, const ArtMotion& motion);

} // namespace ArtStyle

} // namespace mirelto
