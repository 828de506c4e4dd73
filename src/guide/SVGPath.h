#pragma once

#include <QPainterPath>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirelto::SVGPath {

// The path a run of SVG path data describes, in the reduced grammar the
// built-in drawings use (M L H V C S Q Z, absolute and relative). Never
// fails: unknown letters skip their numbers and missing operands read as 0.
// The path fills with the winding rule.
QPainterPath parse(const QString& data);

// The tokens of path data: letters alone, numbers split at spaces, commas,
// a sign that does not follow an exponent, and a second decimal point.
QStringList tokens(const QString& data);

// A whole text read as a number by strtod in the C locale: no leading white
// space, nothing after the number, and only finite values.
std::optional<double> number(const QString& text);

} // namespace mirelto::SVGPath
