#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace mirelto::Glass {

// The drawings of the glass surfaces, for widgets that paint themselves.
// Each reads whether the active palette is dark when it is called.

// A card: its gradient fill (clipped to the shape), then `cardRims`.
void cardFill(QPainter& painter, const QRectF& rect, double radius);
// The plain rim and the gloss rim that lights the top-left corner.
void cardRims(QPainter& painter, const QRectF& rect, double radius);

// The plate under small controls, off or on, with its edge and top gloss.
void control(QPainter& painter, const QRectF& rect, double radius, bool on);

// The recessed well: fill, then `insetRim`.
void insetFill(QPainter& painter, const QRectF& rect, double radius);
void insetRim(QPainter& painter, const QRectF& rect, double radius);

// The colour of a selected icon: a light cyan for the default accent on dark
// palettes, otherwise the accent.
QColor selectedIcon();

} // namespace mirelto::Glass
