#pragma once

#include <QColor>

#include <initializer_list>

namespace mirelto::Contrast {

// The relative luminance of an opaque sRGB colour, 0 for black to 1 for
// white.
double luminance(const QColor& color);
// The contrast ratio of two opaque colours, from 1 (the same) to 21.
double ratio(const QColor& a, const QColor& b);
// `color`, with its opacity, laid over an opaque `ground`.
QColor over(const QColor& ground, const QColor& color);

// The least mix of `color` (laid over each ground) towards `toward` that has
// at least `wanted` contrast against every one of `grounds`; `color` itself
// when it has it already. Opaque.
QColor atLeast(const QColor& color, const QColor& toward, std::initializer_list<QColor> grounds, double wanted);

} // namespace mirelto::Contrast
