#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace mirelto::fuzz {

// One entry per engine; each checks what must hold for any input and aborts
// when it does not.
struct Target {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    QList<QByteArray> (*seeds)();
};

const QList<Target>& targets();

} // namespace mirelto::fuzz
