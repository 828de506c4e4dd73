#pragma once

#include "guide/ArtLibrary.h"
#include "guide/SVGPath.h"

namespace mirelto::test {

// One element of an illustration from its class names and path data.
inline ArtElement artElement(const char* style, const char* motion, const char* d, QPointF origin = {})
{
    ArtElement e;
    e.style = QString::fromLatin1(style);
    e.motion = QString::fromLatin1(motion);
    e.path = SVGPath::parse(QString::fromLatin1(d));
    e.origin = origin;
    return e;
}

} // namespace mirelto::test
