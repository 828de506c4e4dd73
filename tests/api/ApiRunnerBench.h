#pragma once

// What the runner's benchmarks share: a collection of GETs on the loopback
// server, each with a status check, and newman running the same requests.

#include "api/ApiCollection.h"
#include "json/JSONValue.h"
#include "support/HTTPTestServer.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

namespace mirelto::test {

// The path of the `index`th request of a benchmark's collection.
inline QString benchPath(int index)
{
    return QStringLiteral("/n?i=%1").arg(index);
}

inline ApiCheck statusIs200()
{
    ApiCheck c = ApiCheck::make();
    c.kind = ApiCheckKind::status;
    c.op = CheckOp::equals;
    c.value = QStringLiteral("200");
    return c;
}

// `count` GETs of benchPath(), each checking for status 200.
inline ApiCollection benchCollection(const HTTPTestServer& server, int count)
{
    ApiCollection c = ApiCollection::make(QStringLiteral("bench"));
    for (int i = 0; i < count; ++i) {
        ApiRequest r = ApiRequest::make(QStringLiteral("r%1").arg(i), "GET", server.url(benchPath(i)));
        r.checks = {statusIs200()};
        c.requests.push_back(std::move(r));
    }
    return c;
}

// The same requests as a Postman collection, the check as a test script.
inline QByteArray postmanCollection(const HTTPTestServer& server, int count)
{
    JSONArray items;
    for (int i = 0; i < count; ++i) {
        JSONValue script = JSONValue::object(
            {{"exec", JSONValue::array({"pm.test('status', function () { pm.response.to.have.status(200); });"})},
             {"type", "text/javascript"}});
        items.push_back(JSONValue::object(
            {{"name", QStringLiteral("r%1").arg(i)},
             {"request", JSONValue::object({{"method", "GET"}, {"url", server.url(benchPath(i))}})},
             {"event", JSONValue::array({JSONValue::object({{"listen", "test"}, {"script", script}})})}}));
    }
    return JSONValue::object(
               {{"info", JSONValue::object({{"name", "bench"},
                                            {"schema", "https://schema.getpostman.com/json/collection/v2.1.0/"
                                                       "collection.json"}})},
                {"item", JSONValue(std::move(items))}})
        .toCompactJson();
}

// Requests per second of `newman run` over `count` requests by its own clock
// (start-up excluded), or a negative number with the reason.
inline double newmanRate(const HTTPTestServer& server, int count, QString* why)
{
    const QString modules = npmModules(why);
    if (modules.isEmpty())
        return -1;
    QTemporaryDir dir;
    QFile file(dir.filePath("bench.postman_collection.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(postmanCollection(server, count)) < 0)
        return -1;
    file.close();
    const QString report = dir.filePath("report.json");
    const ProcessResult r = run(nodeProgram(),
                                {modules + "/newman/bin/newman.js", "run", file.fileName(), "--reporters", "json",
                                 "--reporter-json-export", report},
                                300000);
    if (r.exitCode != 0) {
        *why = "newman failed: " + QString::fromUtf8(r.err + r.out);
        return -1;
    }
    QFile reportFile(report);
    if (!reportFile.open(QIODevice::ReadOnly))
        return -1;
    const auto parsed = JSONValue::parseUtf8(reportFile.readAll());
    if (!parsed)
        return -1;
    const JSONValue run = parsed.value->value(u"run");
    const double failed = run.value(u"stats").value(u"assertions").value(u"failed").toDouble(-1);
    const double started = run.value(u"timings").value(u"started").toDouble();
    const double completed = run.value(u"timings").value(u"completed").toDouble();
    if (failed != 0 || completed <= started) {
        *why = QStringLiteral("newman's report has failures or no timings");
        return -1;
    }
    return count / ((completed - started) / 1000.0);
}

} // namespace mirelto::test
