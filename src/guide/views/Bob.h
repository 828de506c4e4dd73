#pragma once

class QObject;
class QVariantAnimation;

namespace mirelto::Bob {

// A value that eases from 0 to 1 over `halfPeriodMs` and back again, for
// ever: the float of a decorative picture.
QVariantAnimation* animation(int halfPeriodMs, QObject* parent);

} // namespace mirelto::Bob
