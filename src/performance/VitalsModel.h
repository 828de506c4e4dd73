#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <utility>

namespace mirelto {

struct WebVital;

// The web vitals page's texts, colours and scale, apart from its widgets.
namespace VitalsModel {

// The five metrics, in the order the page shows them.
inline constexpr const char* keys[] = {"LCP", "INP", "CLS", "FCP", "TTFB"};

// Good up to, poor above; none for another name.
std::optional<std::pair<double, double>> thresholds(const QString& name);
// "0.100", "2.50 s", "180 ms".
QString format(const QString& name, double value);
QString fullName(const QString& name);
QColor tint(const WebVital* metric);
QString ratingText(const WebVital* metric);

// The bar's three bands and its marker for a width w: band widths (a
// negative one is drawn at zero width) and the marker's left edge in
// [0, w − 9].
struct Scale {
    double green = 0;
    double orange = 0;
    double red = 0;
    std::optional<double> marker;
};
Scale scale(std::optional<double> value, double good, double poor, double width);

} // namespace VitalsModel

} // namespace mirelto
