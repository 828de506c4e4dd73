/*
 * Pins down the HAR document built from captured requests, from single members up to the file on
 * disk. Most tests start from a minimal entry, change a few fields, export it and compare the
 * parsed JSON, so member order and spacing do not matter there. Layout and key order are checked
 * separately on the raw bytes. The last tests write to a temporary folder and cover replacement of
 * an existing file, a failed write and the notice about text that UTF-8 cannot represent.
 */
#include "support/JSONText.h"

#include "network/HARExport.h"

#include "localisation/L10n.h"
#include "json/JSONValue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

using test::json;

JSONValue parse(const QByteArray& bytes)
{
    return json(bytes);
}

NetEntry entry(const QString& url)
{
    NetEntry e;
    e.id = QStringLiteral("D:1");
    e.device = QUuid::createUuid();
    e.url = url;
    // The fixed instant is 2025-01-31T09:15:02.347Z, with non-zero milliseconds so that an export
    // that drops the fraction is noticed.
    e.started = QDateTime::fromMSecsSinceEpoch(1738314902347, Qt::UTC);
    return e;
}

// Exports the entry as a capture of one and returns it as read back from the JSON, so expectations
// apply to the serialised form.
JSONValue exportedEntry(const NetEntry& e)
{
    return parse(HARExport::make({e})).value(u"log").value(u"entries").at(0);
}

TEST(HARExport, EmptyCaptureIsAValidLogWithoutEntries)
{
    const QByteArray bytes = HARExport::make({});
    EXPECT_EQ(parse(bytes), json(R"({"log":{"version":"1.2","creator":{"name":"Mirelto","version":"0.2"},"entries":[]}})"));
}

TEST(HARExport, CompleteEntryHasEveryMemberInItsPlace)
{
    NetEntry e = entry(QStringLiteral("https://api.x.dev/v1/items?q=a%20b#top"));
    e.method = QStringLiteral("POST");
    // The expected export lists Accept before content-type, because upper-case letters sort before
    // lower-case ones by code unit.
    e.requestHeaders = {{"content-type", "application/json"}, {"Accept", "*/*"}};
    e.requestBody = QStringLiteral(R"({"a":1})");
    e.status = 201;
    e.responseHeaders = {{"Content-Type", "text/plain"}, {"X-Id", "7"}};
    e.responseBody = QStringLiteral("done");
    e.durationMs = 12.5;
    e.size = 4;
    e.done = true;
    // Neither the rule nor the operation appears in the expected JSON, and since whole objects are
    // compared, exporting either one would fail the test.
    e.rule = QStringLiteral("mock");
    e.operation = QStringLiteral("Items");

    // The body {"a":1} is 7 bytes long, hence bodySize 7, and its mimeType comes from the
    // lower-case content-type header. The fragment stays in url but not in queryString, where
    // a%20b is decoded to "a b". The whole duration of 12.5 goes into wait, so the three timings
    // still add up to time.
    const JSONValue want = json(R"({
        "startedDateTime": "2025-01-31T09:15:02.347Z",
        "time": 12.5,
        "request": {
            "method": "POST", "url": "https://api.x.dev/v1/items?q=a%20b#top", "httpVersion": "HTTP/1.1",
            "headers": [{"name": "Accept", "value": "*/*"}, {"name": "content-type", "value": "application/json"}],
            "queryString": [{"name": "q", "value": "a b"}],
            "cookies": [], "headersSize": -1, "bodySize": 7,
            "postData": {"mimeType": "application/json", "text": "{\"a\":1}"}
        },
        "response": {
            "status": 201, "statusText": "", "httpVersion": "HTTP/1.1",
            "headers": [{"name": "Content-Type", "value": "text/plain"}, {"name": "X-Id", "value": "7"}],
            "cookies": [],
            "content": {"size": 4, "mimeType": "text/plain", "text": "done"},
            "redirectURL": "", "headersSize": -1, "bodySize": 4
        },
        "cache": {},
        "timings": {"send": 0, "wait": 12.5, "receive": 0}
    })");
    EXPECT_EQ(exportedEntry(e), want);
}

TEST(HARExport, WritesPrettySortedJsonWithEscapedSlashes)
{
    const QByteArray bytes = HARExport::make({entry(QStringLiteral("https://x.dev/a"))});
    EXPECT_TRUE(bytes.contains("https:\\/\\/x.dev\\/a")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\n  \"log\""));
    // Keys are written in alphabetical order, which these position checks confirm on the raw text
    // because parsing would hide it.
    EXPECT_LT(bytes.indexOf("\"cache\""), bytes.indexOf("\"request\""));
    EXPECT_LT(bytes.indexOf("\"request\""), bytes.indexOf("\"response\""));
    EXPECT_LT(bytes.indexOf("\"response\""), bytes.indexOf("\"startedDateTime\""));
}

TEST(HARExport, FallBacksForWhatTheCaptureLacks)
{
    struct Case {
        const char* name;
        std::function<void(NetEntry&)> edit;
        const char* path; // dotted path below the entry
        const char* want; // JSON
    };
    // Body sizes count UTF-8 bytes: one accented letter gives 2 and one emoji 4. A known size wins
    // over the text, so 5000 is reported for a body of 120 characters; without it, content.size
    // falls back to 120 while bodySize is -1. Query items keep their order and duplicates, and are
    // split before decoding, so x%20y%26z becomes the single value "x y&z". A URL that does not
    // parse is still exported as it stands, with an empty queryString.
    const Case cases[] = {
        {"no response: status", [](NetEntry&) {}, "response.status", "0"},
        {"no response: text", [](NetEntry&) {}, "response.statusText", R"("")"},
        {"no response: headers", [](NetEntry&) {}, "response.headers", "[]"},
        {"no response: content", [](NetEntry&) {}, "response.content", R"({"size":0,"mimeType":"","text":""})"},
        {"no response: bodySize", [](NetEntry&) {}, "response.bodySize", "-1"},
        {"no response: time", [](NetEntry&) {}, "time", "0"},
        {"no response: wait", [](NetEntry&) {}, "timings", R"({"send":0,"wait":0,"receive":0})"},
        {"failure text", [](NetEntry& e) { e.error = QStringLiteral("timeout"); }, "response.statusText",
         R"("timeout")"},
        {"failure status", [](NetEntry& e) { e.error = QStringLiteral("timeout"); }, "response.status", "0"},
        {"no body: bodySize", [](NetEntry&) {}, "request.bodySize", "0"},
        {"no body: postData", [](NetEntry&) {}, "request.postData", "null"},
        {"accented body", [](NetEntry& e) { e.requestBody = QStringLiteral("é"); }, "request.bodySize", "2"},
        {"astral body", [](NetEntry& e) { e.requestBody = QStringLiteral("😀"); }, "request.bodySize", "4"},
        {"body without type", [](NetEntry& e) { e.requestBody = QStringLiteral("x"); }, "request.postData",
         R"({"mimeType":"","text":"x"})"},
        {"size given: content", [](NetEntry& e) { e.size = 5000; e.responseBody = QString(120, u'x'); },
         "response.content.size", "5000"},
        {"size given: bodySize", [](NetEntry& e) { e.size = 5000; e.responseBody = QString(120, u'x'); },
         "response.bodySize", "5000"},
        {"size missing: content", [](NetEntry& e) { e.responseBody = QString(120, u'x'); },
         "response.content.size", "120"},
        {"size missing: bodySize", [](NetEntry& e) { e.responseBody = QString(120, u'x'); }, "response.bodySize",
         "-1"},
        {"query items", [](NetEntry& e) { e.url = QStringLiteral("https://x.dev/p?a=1&a=2&b&c=&d=x%20y%26z"); },
         "request.queryString",
         R"([{"name":"a","value":"1"},{"name":"a","value":"2"},{"name":"b","value":""},
             {"name":"c","value":""},{"name":"d","value":"x y&z"}])"},
        {"no query", [](NetEntry& e) { e.url = QStringLiteral("https://x.dev/p#a=1"); }, "request.queryString", "[]"},
        {"unparseable url", [](NetEntry& e) { e.url = QStringLiteral("https://x.dev/a b?a=1"); }, "request",
         R"({"method":"GET","url":"https://x.dev/a b?a=1","httpVersion":"HTTP/1.1","headers":[],"queryString":[],
             "cookies":[],"headersSize":-1,"bodySize":0})"},
        {"header order", [](NetEntry& e) { e.requestHeaders = {{"b", "3"}, {"Accept", "1"}, {"accept", "2"}}; },
         "request.headers", R"([{"name":"Accept","value":"1"},{"name":"accept","value":"2"},{"name":"b","value":"3"}])"},
        {"invalid start", [](NetEntry& e) { e.started = QDateTime(); }, "startedDateTime",
         R"("1970-01-01T00:00:00.000Z")"},
    };
    for (const Case& c : cases) {
        // A new entry for each case keeps one edit from leaking into the next.
        NetEntry e = entry(QStringLiteral("https://x.dev/p"));
        c.edit(e);
        JSONValue v = exportedEntry(e);
        // Descends one member per path segment, so response.content.size takes three lookups
        // starting from the entry.
        for (const QString& key : QString::fromUtf8(c.path).split(u'.'))
            v = v.value(key);
        EXPECT_EQ(v, json(c.want)) << c.name;
    }
}

TEST(HARExport, DefaultFileNameDropsTheFraction)
{
    // The name uses whole seconds, cut off and not rounded: 1735689600900 ms gives 1735689600, not
    // 1735689601.
    EXPECT_EQ(HARExport::fileName(QDateTime::fromMSecsSinceEpoch(1735689600900, Qt::UTC)),
              QStringLiteral("mirelto-1735689600.har"));
}

TEST(HARExport, WriteReplacesTheFileWholeAndReportsFailure)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("capture.har"));
    {
        // The old content, 100000 bytes, is far longer than the export, so any tail left by an
        // incomplete replacement would show up in the comparison below. The inner scope closes
        // this handle before the export writes to the same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'o'));
    }
    const std::vector<NetEntry> entries{entry(QStringLiteral("https://x.dev/a"))};
    HARExport::WriteResult r = HARExport::write(path, entries);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.notice.isEmpty());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), HARExport::make(entries));
    // The export must be the only file in the folder, so a temporary file left behind by the write
    // would fail here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("capture.har")});

    // A folder that is a plain file cannot hold the export.
    r = HARExport::write(dir.filePath(QStringLiteral("capture.har/inner.har")), entries);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(HARExport, TextsUtf8CannotCarryAreReportedNotDroppedSilently)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    NetEntry e = entry(QStringLiteral("https://x.dev/a"));
    // Half of a surrogate pair has no UTF-8 form. One sits in the response body and one in a
    // header value, so two texts are counted, and the body keeps its other characters around a
    // U+FFFD.
    e.responseBody = QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd");
    e.requestHeaders = {{"X", QString(QChar(0xDC00))}};
    const HARExport::Document doc = HARExport::build({e});
    ASSERT_FALSE(doc.bytes.isEmpty());
    EXPECT_EQ(doc.replacedTexts, 2);
    EXPECT_EQ(exportedEntry(e).value(u"response").value(u"content").value(u"text").toString(),
              QStringLiteral("ab\uFFFDcd"));

    QTemporaryDir dir;
    const HARExport::WriteResult r = HARExport::write(dir.filePath(QStringLiteral("x.har")), {e});
    ASSERT_TRUE(r.ok);
    // The count is matched inside an English sentence, which is why the language is set at the
    // start.
    EXPECT_TRUE(r.notice.contains(QStringLiteral("2 texts"))) << r.notice.toStdString();
}

} // namespace
