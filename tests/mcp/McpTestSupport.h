#pragma once

#include "mcp/McpService.h"
#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "json/JSONValue.h"
#include "support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace mirelto::test {

// One raw exchange of tests/mcp/raw_http.py: the bytes sent in chunks.
struct RawChunk {
    QByteArray data;
    int repeat = 1;
    int delayMs = 0;
};

inline JSONValue rawSpec(const std::vector<RawChunk>& chunks, double waitSeconds = 20)
{
    JSONArray list;
    for (const RawChunk& c : chunks)
        list.push_back(JSONValue::object({{"data", QString::fromLatin1(c.data)}, {"repeat", c.repeat}, {"delay", c.delayMs}}));
    return JSONValue::object({{"chunks", JSONValue(std::move(list))}, {"wait", waitSeconds}});
}

// Sends each exchange on a connection of its own, one after the other, and
// gives what came back of each (status, headers, body, closed).
inline std::vector<JSONValue> rawExchanges(quint16 port, const std::vector<JSONValue>& specs)
{
    JSONArray list(specs.begin(), specs.end());
    const ProcessResult r = runServing(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/mcp/raw_http.py"), QString::number(port)},
                                       JSONValue(std::move(list)).toCompactJson());
    EXPECT_TRUE(r.finished && r.exitCode == 0) << r.err.constData();
    std::vector<JSONValue> out;
    for (const QByteArray& line : r.out.split('\n')) {
        if (line.isEmpty())
            continue;
        JSONParseResult parsed = JSONValue::parseUtf8(line);
        EXPECT_TRUE(parsed) << line.constData();
        out.push_back(parsed ? *parsed.value : JSONValue());
    }
    EXPECT_EQ(out.size(), specs.size()) << r.err.constData();
    out.resize(specs.size());
    return out;
}

// A POST to /mcp with a good host and the given extra head lines.
inline QByteArray postBytes(const QByteArray& body, const QByteArray& token, const QByteArray& extra = {})
{
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
        + "\r\nContent-Type: application/json\r\n" + extra + "Content-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

// The service with its own settings, enabled on a free port and attached to
// a store that is not started.
struct McpEndpoint : ::testing::Test {
    Defaults defaults;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<McpService> service;
    quint16 port = 0;

    void startService(AppStore* attachTo = nullptr)
    {
        port = freePort();
        defaults.setBool(QStringLiteral("mcp.enabled"), true);
        defaults.setNumber(QStringLiteral("mcp.port"), port);
        service = std::make_unique<McpService>(defaults);
        if (!attachTo) {
            store = composeStore(freePort());
            attachTo = store.get();
        }
        service->attach(attachTo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->running(); }, 10000))
            << "MCP server not listening: " << service->error().toStdString();
    }
    void SetUp() override { startService(); }
    void TearDown() override
    {
        service.reset();
        store.reset();
    }
    QByteArray token() const { return service->token().toUtf8(); }
    QString url() const { return service->url(); }
};

} // namespace mirelto::test
