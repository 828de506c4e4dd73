#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace mirelto::fuzz {

// One entry per reader; each checks what must hold for any input and aborts
// when it does not.
struct GuideTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    QList<QByteArray> (*seeds)();
};

const QList<GuideTarget>& guideTargets();

} // namespace mirelto::fuzz
