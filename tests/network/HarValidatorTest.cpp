/*
 * Runs an exported capture through har-validator under Node and checks that the bodies and query
 * items read back equal what was captured. Four entries cover a normal response, binary content, a
 * request still waiting and a failed one. They are written to a temporary file, a script validates
 * that file and prints a JSON report, and the report is compared with the capture by position.
 * Node and the npm modules must be present, otherwise the test fails.
 */
#include "support/JSONText.h"

#include "network/HARExport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace mirelto;
using test::json;

namespace {

NetEntry entry(int n, const QString& method, const QString& url)
{
    NetEntry e;
    e.id = QStringLiteral("D:%1").arg(n);
    e.device = QUuid::createUuid();
    e.method = method;
    e.url = url;
    e.started = QDateTime::fromMSecsSinceEpoch(1738314902347 + n * 1000, Qt::UTC);
    return e;
}

// Every byte value once, as the kits hand binary bodies over: one character
// per byte.
QString allBytes()
{
    QString s;
    // The loop produces U+0000 to U+00FF. The upper 128 characters take two bytes each in UTF-8,
    // so the text grows to 384 bytes in the file but must read back as 256 characters.
    for (int b = 0; b < 256; ++b)
        s.append(QChar(char16_t(b)));
    return s;
}

TEST(HARValidatorPeer, ExportedCaptureIsAValidArchiveThatReadsBackUnchanged)
{
    QString why;
    const QString modules = test::npmModules(&why);
    ASSERT_FALSE(modules.isEmpty()) << why.toStdString();

    std::vector<NetEntry> capture;

    NetEntry queries = entry(1, QStringLiteral("GET"),
                             QStringLiteral("https://api.x.dev/search?q=caf%C3%A9%20au%20lait&tag=a&tag=b&debug&empty=#r"));
    queries.requestHeaders = {{"Accept", "application/json"}, {"accept", "text/plain"}};
    queries.status = 200;
    queries.responseHeaders = {{"Content-Type", "application/json; charset=utf-8"}, {"Content-Length", "18"}};
    queries.responseBody = QStringLiteral("{\"hits\":[\"/a/b\"]}\n");
    queries.durationMs = 41.75;
    // Matches both the Content-Length header and the real body: 17 characters of JSON plus the
    // newline.
    queries.size = 18;
    queries.done = true;
    capture.push_back(queries);

    NetEntry binary = entry(2, QStringLiteral("PUT"), QStringLiteral("https://cdn.x.dev/upload/7?chunk=1"));
    binary.requestHeaders = {{"Content-Type", "application/octet-stream"}};
    binary.requestBody = allBytes();
    binary.status = 200;
    binary.responseHeaders = {{"content-type", "image/png"}};
    // The NUL characters must not cut the text short. The U+FFFD is part of the captured text, so
    // it must not count as a replacement; the empty notice checked after the write confirms that.
    binary.responseBody = QStringLiteral("\u0089PNG\r\n\u001a\n\u0000\u0000\u0000\rIHDR") + QChar(0xFFFD)
        + QStringLiteral("😀");
    binary.durationMs = 3;
    binary.done = true;
    capture.push_back(binary);

    // No status, duration or done flag is set, so this entry is exported while its response is
    // still outstanding.
    NetEntry open = entry(3, QStringLiteral("POST"), QStringLiteral("http://127.0.0.1:8080/graphql"));
    open.requestHeaders = {{"Content-Type", "application/json"}};
    open.requestBody = QStringLiteral("{\"query\":\"{ me { id } }\"}");
    capture.push_back(open);

    NetEntry failed = entry(4, QStringLiteral("DELETE"), QStringLiteral("https://api.x.dev/items/9?force"));
    failed.error = QStringLiteral("The network connection was lost.");
    failed.durationMs = 1200;
    failed.done = true;
    capture.push_back(failed);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("capture.har"));
    const HARExport::WriteResult written = HARExport::write(path, capture);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    EXPECT_TRUE(written.notice.isEmpty()) << written.notice.toStdString();

    const QString node = test::findProgram(QStringLiteral("node"), {QStringLiteral("/usr/bin/node")});
    const test::ProcessResult r =
        test::run(node, {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/network/validate_har.js"), modules, path}, 60000);
    ASSERT_TRUE(r.finished) << "node did not finish";
    const JSONValue report = json(r.out.trimmed());
    // The script's output and error text go into the message, since the exit code alone would not
    // show which rule was broken.
    ASSERT_EQ(r.exitCode, 0) << "har-validator rejected the export: " << r.out.constData() << r.err.constData();
    ASSERT_EQ(report.value(u"ok"), JSONValue(true));

    const JSONValue bodies = report.value(u"bodies");
    ASSERT_EQ(bodies.size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        const NetEntry& e = capture[size_t(i)];
        const JSONValue b = bodies.at(i);
        // A missing request body is expected as null, whereas the response side is compared as
        // text, so the waiting and failed entries give an empty string.
        EXPECT_EQ(b.value(u"request"), e.requestBody.isEmpty() ? JSONValue() : JSONValue(e.requestBody)) << i;
        EXPECT_EQ(b.value(u"response").toString(), e.responseBody) << i;
    }
    EXPECT_EQ(bodies.at(0).value(u"query"), json(R"([{"name":"q","value":"café au lait"},{"name":"tag","value":"a"},
        {"name":"tag","value":"b"},{"name":"debug","value":""},{"name":"empty","value":""}])"));
    EXPECT_EQ(bodies.at(3).value(u"query"), json(R"([{"name":"force","value":""}])"));
}

} // namespace
