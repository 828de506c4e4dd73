/*
 * Maps a web vital's name, value and rating to the text, colour and bar geometry that present it.
 * Colour and rating text follow the rating carried by the metric, not the limits given here; the
 * limits and the bar scale are separate helpers that work on plain numbers.
 */
#include "performance/VitalsModel.h"

#include "localisation/FeatureStrings.h"
#include "store/PushSamples.h"
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace mirelto::VitalsModel {

// The limits are in the unit of the values, which format shows as milliseconds, except for CLS,
// which has no unit.
std::optional<std::pair<double, double>> thresholds(const QString& name)
{
    if (name == u"LCP")
        return std::pair {2500.0, 4000.0};
    if (name == u"INP")
        return std::pair {200.0, 500.0};
    if (name == u"CLS")
        return std::pair {0.1, 0.25};
    if (name == u"FCP")
        return std::pair {1800.0, 3000.0};
    if (name == u"TTFB")
        return std::pair {800.0, 1800.0};
    return std::nullopt;
}

// CLS is handled first because it must not get a time unit. For the others the switch to seconds
// is at 1000 itself: 999 gives "999 ms" and 1000 gives "1.00 s".
QString format(const QString& name, double value)
{
    if (name == u"CLS")
        return QString::asprintf("%.3f", value);
    if (value >= 1000)
        return QString::asprintf("%.2f s", value / 1000);
    return QString::asprintf("%.0f ms", value);
}

QString fullName(const QString& name)
{
    if (name == u"LCP")
        return WL::t("Largest Contentful Paint", "Отрисовка крупнейшего элемента");
    if (name == u"INP")
        return WL::t("Interaction to Next Paint", "Отклик на взаимодействие");
    if (name == u"CLS")
        return WL::t("Cumulative Layout Shift", "Суммарный сдвиг макета");
    if (name == u"FCP")
        return WL::t("First Contentful Paint", "Первая отрисовка контента");
    if (name == u"TTFB")
        return WL::t("Time to First Byte", "Время до первого байта");
    // An unknown name is shown as it came.
    return name;
}

// A null metric and an unlisted rating share the neutral colour, matching the fallback text of
// ratingText.
QColor tint(const WebVital* metric)
{
    if (!metric)
        return Theme::secondaryText();
    if (metric->rating == u"good")
        return Theme::green();
    if (metric->rating == u"needs-improvement")
        return Theme::orange();
    if (metric->rating == u"poor")
        return Theme::red();
    return Theme::secondaryText();
}

QString ratingText(const WebVital* metric)
{
    if (metric && metric->rating == u"good")
        return WL::t("Good", "Хорошо");
    if (metric && metric->rating == u"needs-improvement")
        return WL::t("Needs improvement", "Нужно улучшить");
    if (metric && metric->rating == u"poor")
        return WL::t("Poor", "Плохо");
    return WL::t("No data yet", "Пока нет данных");
}

// The bar spans 0 to 1.5 times poor. For good 2500, poor 4000 and width 300 it ends at 6000, the
// bands are 124, 73 and 99, and a value of 3000 puts the marker at 145.5.
Scale scale(std::optional<double> value, double good, double poor, double width)
{
    Scale s;
    const double max = 1.5 * poor;
    // Written as a negation so that NaN is caught too; the result is then three zero bands and no
    // marker.
    if (!(max > 0) || !std::isfinite(max) || !std::isfinite(width))
        return s;
    s.green = width * good / max - 1;
    s.orange = (poor - good) * width / max - 2;
    // Red takes what is left after 4 units for the gaps. Negative bands count as zero, as they are
    // drawn, so they do not widen it.
    s.red = width - std::max(0.0, s.green) - std::max(0.0, s.orange) - 4;
    if (value && std::isfinite(*value)) {
        const double x = *value * width / max - 4.5;
        // A value beyond the scale stops at the right end, 291 for width 300. Below a width of 9
        // the upper limit is 0 rather than negative.
        s.marker = std::min(std::max(x, 0.0), std::max(0.0, width - 9));
    }
    return s;
}

} // namespace mirelto::VitalsModel
