#pragma once

// Comparing two requests as a server read them: the engine's and the real
// curl's.

#include "support/HTTPTestServer.h"

#include <vector>

namespace mirelto::test {

// The request with its multipart boundary replaced by a fixed word.
inline ServerRequest normalised(ServerRequest r)
{
    const QByteArray type = r.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (at >= 0) {
        const QByteArray boundary = type.mid(at + 9);
        r.body.replace(boundary, "BOUNDARY");
        for (auto& [name, value] : r.headers)
            value.replace(boundary, "BOUNDARY");
    }
    return r;
}

inline std::vector<QByteArray> valuesOf(const ServerRequest& r, const QByteArray& name)
{
    std::vector<QByteArray> out;
    for (const auto& [n, v] : r.headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            out.push_back(v);
    return out;
}

} // namespace mirelto::test
