#pragma once

// What the API client views' benchmarks share: a large JSON document.

#include "api/ApiClient.h"

#include <QByteArray>
#include <QDir>
#include <QTest>

#include <memory>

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

// A store on an empty folder that saves only when asked, with one empty
// collection "Bench".
inline std::unique_ptr<ApiClient> benchClient()
{
    QDir(ApiClient::folder()).removeRecursively();
    auto client = std::make_unique<ApiClient>();
    QTest::qWaitFor([&] { return client->secretsReady(); }, 20000);
    client->setSaveDelay(24 * 3600 * 1000);
    client->newCollection(QStringLiteral("Bench"));
    return client;
}

} // namespace mirelto::test
