#pragma once

// Helpers of the API client store's tests: stores that have their secrets,
// fixtures written where the store reads them.

#include "api/ApiClient.h"
#include "api/ApiFiles.h"
#include "platform/FeatureFiles.h"
#include "json/JSONValue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace mirelto::test {

inline QString apiPath(const QString& file) { return ApiClient::folder() + QLatin1Char('/') + file; }

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline void writeWorkspace(const ApiFiles::Workspace& workspace)
{
    ASSERT_TRUE(FeatureFiles::writeJSON(apiPath(QStringLiteral("workspace.json")),
                                        ApiFiles::encodeWorkspace(workspace), false));
}

inline void writeHistory(const std::vector<ApiHistoryEntry>& history)
{
    ASSERT_TRUE(
        FeatureFiles::writeJSON(apiPath(QStringLiteral("history.json")), ApiFiles::encodeHistory(history), false));
}

// Runs the event loop until `done` holds. Unlike QTest::qWaitFor, which
// sleeps 10 ms between rounds, it takes each posted event as it comes, so a
// chain of hops (a run's steps) goes at the loop's own pace.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A store whose keyring read has come back.
inline std::unique_ptr<ApiClient> readyClient()
{
    auto client = std::make_unique<ApiClient>();
    if (!QTest::qWaitFor([&] { return client->secretsReady(); }, 20000))
        ADD_FAILURE() << "the keyring's secrets never came";
    return client;
}

// A store started on an empty folder, holding one collection "C" with one
// new request, which is selected; its id goes to `id`.
inline std::unique_ptr<ApiClient> clientWithARequest(QString& id)
{
    QDir(ApiClient::folder()).removeRecursively();
    auto client = readyClient();
    client->newCollection(QStringLiteral("C"));
    client->newRequest(client->collections()[0].id);
    id = client->selected().value_or(QString());
    return client;
}

// Waits for the next save to reach the disk.
inline bool waitSaved(ApiClient& client, int timeoutMs = 20000)
{
    QSignalSpy saved(&client, &ApiClient::saved);
    return saved.wait(timeoutMs);
}

inline ApiRequest namedRequest(const QString& name, const QString& url = QStringLiteral("https://example.test/x"))
{
    return ApiRequest::make(name, QStringLiteral("GET"), url);
}

inline ApiCollection collectionOf(const QString& name, std::vector<ApiRequest> requests)
{
    ApiCollection c = ApiCollection::make(name);
    c.requests = std::move(requests);
    return c;
}

} // namespace mirelto::test
