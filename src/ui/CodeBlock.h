#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

namespace mirelto::CodeBlock {

// The look of a read-only snippet box: one highlighted row per line on a
// faint rounded plate with a hairline rim.
constexpr double kPaddingX = 11;
constexpr double kPaddingY = 9;
constexpr double kRowSpacing = 4;
constexpr double kRadius = 9;

// What the copy button of the box puts on the clipboard.
QString copyText(const QStringList& lines);

// The height the rows take at `width` (the box's width less padding and any
// copy button), padding included.
double height(const QStringList& lines, double size, double textWidth);
// Draws the plate and the rows into `rect`; `textWidth` as above.
void paint(QPainter& painter, const QRectF& rect, const QStringList& lines, double size, double textWidth);

} // namespace mirelto::CodeBlock
