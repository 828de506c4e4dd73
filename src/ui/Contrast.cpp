/*
 * Measures contrast from relative luminance and finds a readable colour by trial. atLeast()
 * flattens a translucent colour with over(), then mixes it towards a target one percent at a time
 * and checks each try with ratio().
 */
#include "ui/Contrast.h"

#include <algorithm>
#include <cmath>

namespace mirelto::Contrast {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor mix(const QColor& a, const QColor& b, double amount)
{
    auto channel = [&](double x, double y) { return x + (y - x) * amount; };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())), float(channel(a.greenF(), b.greenF())),
                            float(channel(a.blueF(), b.blueF())));
}

} // namespace

double luminance(const QColor& color)
{
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double ratio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the lighter first makes the argument order irrelevant. White against black gives 1.05
    // / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& ground, const QColor& color)
{
    QColor opaque = mix(ground, QColor(color.red(), color.green(), color.blue()), color.alphaF());
    return opaque;
}

// `grounds` must not be empty, as its first colour is read before the loop.
QColor atLeast(const QColor& color, const QColor& toward, std::initializer_list<QColor> grounds, double wanted)
{
    // Laid over the ground it is weakest on.
    QColor weakestGround = *grounds.begin();
    double weakest = 1e9;
    for (const QColor& g : grounds) {
        const double r = ratio(over(g, color), g);
        if (r < weakest) {
            weakest = r;
            weakestGround = g;
        }
    }
    const QColor start = over(weakestGround, color);
    // Step 0 is the unmixed colour, and counting upwards makes the first hit the smallest change.
    for (int step = 0; step <= 100; ++step) {
        const QColor tried = mix(start, toward, step / 100.0);
        bool enough = true;
        for (const QColor& g : grounds)
            enough = enough && ratio(tried, g) >= wanted;
        if (enough)
            return tried;
    }
    // Reached when even the full target misses `wanted` on some ground, so the result can fall
    // short.
    return toward;
}

} // namespace mirelto::Contrast
