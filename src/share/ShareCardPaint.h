#pragma once

#include <QColor>
#include <QGradient>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <optional>
#include <vector>

// Painting helpers of the request card for its tall panels: a card of
// thousands of rows spends its drawing time on passes over rows, which these
// keep to the few that need antialiasing.
namespace mirelto::ShareCardPaint {

// A band of whole device pixels blended over the bitmap, in one colour or
// in a linear gradient's colour at each row.
struct Strip {
    QRect pixels;
    // Premultiplied.
    QRgb color = 0;
    std::optional<QLinearGradient> gradient;
};

// A colour premultiplied as the painter does before blending it.
QRgb premultiplied(const QColor& c);

// Blends strips over the bitmap the painter draws into, in the order given,
// as the painter's own fills would; a few tall strips go much faster this
// way, band of rows by band of rows, than one after another down the card.
void blendStrips(QPainter& p, const std::vector<Strip>& strips);

// The outline of a continuous rounded rect, stroked with `pen`. With
// `sides`, the straight sides of a tall one are added there as strips for
// the caller to blend (after anything else whose sides it gathers); without,
// they are blended at once.
void strokeTall(QPainter& p, const QRectF& rect, double radius, const QPen& pen, std::vector<Strip>* sides = nullptr);

// The colour of a top-to-bottom gradient at `t`, as the painter mixes it:
// premultiplied components in a straight line between the stops.
QColor gradientAt(const QGradientStops& stops, double t);

// A rounded shape filled with a top-to-bottom gradient.
void fillTall(QPainter& p, const QPainterPath& shape, const QRectF& rect, double radius, const QGradientStops& stops);

// Fills the whole bitmap, top to bottom, with the gradient of `stops`.
void fillRows(QImage& image, const QGradientStops& stops);

} // namespace mirelto::ShareCardPaint
