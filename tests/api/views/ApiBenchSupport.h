#pragma once

// What the API client views' benchmarks share: a large JSON document.

#include <QByteArray>

namespace mirelto::test {

// About 10 MB of JSON: one object holding an array of small records.
inline QByteArray tenMegabytesOfJSON()
{
    QByteArray out = "{\"items\":[";
    for (int i = 0; out.size() < 10'000'000; ++i)
        out += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"item " + QByteArray::number(i)
            + "\",\"tags\":[\"a\",\"b\"],\"ok\":true},";
    out += "{}]}";
    return out;
}

} // namespace mirelto::test
