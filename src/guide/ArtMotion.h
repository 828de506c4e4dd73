#pragma once

#include <QString>

namespace mirelto {

// Where a moving element of an illustration stands at one moment.
struct ArtMotion {
    // Vertical offset in drawing units; negative is up.
    double dy = 0;
    // About the element's origin, in radians; positive turns clockwise.
    double rotation = 0;
    double scaleX = 1;
    double scaleY = 1;
    // Multiplies the element's own opacity.
    double alpha = 1;

    // The transform of a motion class at `time` seconds; at rest for a class
    // that is not one of the eight.
    static ArtMotion at(const QString& motion, double time);

    bool atRest() const { return dy == 0 && rotation == 0 && scaleX == 1 && scaleY == 1 && alpha == 1; }
};

} // namespace mirelto
