#pragma once

#include "guide/ArtLibrary.h"

#include <QSizeF>

#include <vector>

class QPainter;

namespace mirelto {

// How each style class of an illustration fills and strokes its shape, in
// the colours of the active theme at the moment of drawing.
namespace ArtStyle {

void draw(const ArtElement& element, QPainter& painter);

// A whole illustration at `time` seconds, scaled so that its 200 units fill
// `size`'s width: each element on a fresh copy of the scaled painter,
// moved by its motion.
void canvas(QPainter& painter, const std::vector<ArtElement>& elements, QSizeF size, double time);

// One element of `canvas`: on a copy of the painter scaled by `scale`,
// moved by its motion at `time`.
void drawMoved(QPainter& painter, const ArtElement& element, double scale, double time);

} // namespace ArtStyle

} // namespace mirelto
