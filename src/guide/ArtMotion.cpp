/*
 * Turns a motion name and a time in seconds into offset, rotation, scale and opacity, from those
 * two inputs alone, so frames can be asked for in any order.
 */
#include "guide/ArtMotion.h"

#include <cmath>
#include <numbers>

namespace mirelto {

namespace {

// Rises from 0 to 1 and back once per period; fmod truncates towards zero.
double wave(double period, double t)
{
    const double s = std::sin(std::numbers::pi * std::fmod(t, period) / period);
    return s * s;
}

} // namespace

ArtMotion ArtMotion::at(const QString& motion, double t)
{
    ArtMotion m;
    if (motion == u"spin") {
        m.rotation = 2 * std::numbers::pi * std::fmod(t, 4.0) / 4.0;
    } else if (motion == u"pulse") {
        const double s = wave(2.2, t);
        m.scaleX = m.scaleY = 1 + 0.35 * s;
        m.alpha = 1 - 0.45 * s;
    } else if (motion == u"float") {
        m.dy = -4 * wave(3.6, t);
    } else if (motion == u"float2") {
        // The 1.8 is half the 3.6 period, so at t = 0 this stands at -4 while "float" stands at 0.
        m.dy = -4 * wave(3.6, t + 1.8);
    } else if (motion == u"twinkle") {
        const double s = wave(2.8, t);
        m.scaleX = m.scaleY = 1 - 0.45 * s;
        m.alpha = 0.9 - 0.5 * s;
    } else if (motion == u"blink") {
        m.alpha = std::fmod(t, 1.1) < 0.55 ? 1 : 0;
    } else if (motion == u"swing") {
        // Swings between -8 and 8 degrees, starting at -8.
        m.rotation = (16 * wave(2.6, t) - 8) * std::numbers::pi / 180;
    } else if (motion == u"grow") {
        m.scaleY = 1 - 0.18 * wave(3.2, t);
    }
    return m;
}

} // namespace mirelto
