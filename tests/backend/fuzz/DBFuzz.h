#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace mirelto::fuzz {

// One fuzz target over what the database drivers read from a server, with
// the seeds it starts from.
struct Target {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    QList<QByteArray> (*seeds)();
};

const QList<Target>& dbTargets();

} // namespace mirelto::fuzz
