// Responses as the response pane reads them, history entries in their strict
// JSON form, and run counts.

#include "api/ApiHistoryEntry.h"
#include "api/ApiResponse.h"
#include "api/ApiRun.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// The header name is in lower case here, while other tests write "Content-Type", so the lookup
// must ignore case. A null type means no header.
ApiResponse withType(const char* contentType, QByteArray body)
{
    ApiResponse r;
    if (contentType)
        r.headers = {{QStringLiteral("content-type"), QString::fromUtf8(contentType)}};
    r.data = std::move(body);
    return r;
}

TEST(ApiResponse, TypeAndTextDecideHowTheBodyIsShown)
{
    // Two-byte letters, one of them across byte 4096.
    QByteArray cyrillic = "a";
    // The leading "a" shifts the two-byte letters to odd offsets: they start at 1, 3 and so on up
    // to 4095. The letter at 4095 therefore has its first byte inside the first 4096 bytes and its
    // second outside.
    while (cyrillic.size() < 6000)
        cyrillic += "Ж";
    // 0xD0 is the first byte of the letter. If the source were saved in another encoding, the case
    // would no longer test a cut letter, so the test stops here.
    ASSERT_EQ(static_cast<unsigned char>(cyrillic[4095]), 0xD0);
    QByteArray ffAt10(20, 'a');
    ffAt10[10] = char(0xFF);
    // The bad byte at 4500 lies past the first 4096, so the body still counts as text. The one at
    // offset 10 above is inside them and makes its body binary.
    QByteArray lateInvalid(5000, 'a');
    lateInvalid[4500] = char(0xFF);

    struct Case {
        const char* name;
        ApiResponse response;
        QString mime;
        bool text;
    };
    // A declared type decides alone: JSON stays text with a 0xFF body, and octet-stream stays
    // non-text with a plain one. The bytes count when the type comes out empty. A letter cut by
    // the 4096 limit is forgiven, but one cut at the real end of the body is not.
    const std::vector<Case> cases = {
        {"declared json", withType("Application/JSON; charset=utf-8", "\xFF"), "application/json", true},
        {"svg", withType("image/svg+xml", "<svg/>"), "image/svg+xml", true},
        {"problem json", withType("application/problem+json", {}), "application/problem+json", true},
        {"octet stream of text", withType("application/octet-stream", "plain"), "application/octet-stream", false},
        {"blanks around", withType(" \ttext/html \t; x", {}), "text/html", true},
        {"parameters only", withType(";charset=utf-8", "plain"), "", true},
        {"no type, empty", withType(nullptr, {}), "", true},
        {"no type, 0xFF first", withType(nullptr, "\xFF" "abc"), "", false},
        {"no type, 0xFF at 10", withType(nullptr, ffAt10), "", false},
        {"no type, invalid only after 4096", withType(nullptr, lateInvalid), "", true},
        {"no type, letter cut at 4096", withType(nullptr, cyrillic), "", true},
        {"no type, cut at the real end", withType(nullptr, "abc\xD0"), "", false},
        {"no type, overlong", withType(nullptr, "\xC0\xAF"), "", false},
        {"no type, surrogate", withType(nullptr, "\xED\xA0\x80"), "", false},
        {"no type, four bytes", withType(nullptr, "\xF0\x9F\x98\x80"), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.response.mime(), c.mime);
        EXPECT_EQ(c.response.isText(), c.text);
    }

    // With two type headers the first one wins.
    ApiResponse two = withType("text/plain", {});
    two.headers.push_back({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    EXPECT_EQ(two.mime(), "text/plain");

    // Each invalid sequence is one replacement character.
    EXPECT_EQ(withType(nullptr, "a\xFF" "b\xE2\x82").text(), QStringLiteral("a\uFFFDb\uFFFD"));
    // The cut three-byte letter before "x" gives one mark. 0xC0 can't start a letter and 0xAF
    // can't stand alone, so they give one each, and the cut four-byte letter at the end gives one
    // more.
    EXPECT_EQ(withType(nullptr, "\xE2\x82x\xC0\xAF\xF0\x9F\x98").text(), QStringLiteral("\uFFFDx\uFFFD\uFFFD\uFFFD"));
    EXPECT_EQ(withType(nullptr, "\xD0\x96").text(), QStringLiteral("\u0416"));
}

TEST(ApiResponse, StatusLineFromTheReasonTable)
{
    // Zero and negative codes read "ERR". A code without its own reason takes the name of its
    // hundred: 299 is "Success" and 418 is "Client Error".
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "ERR"},
        {-1, "ERR"},
        {404, "404 Not Found"},
        {200, "200 Ok"},
        {203, "203 Non-Authoritative Information"},
        {505, "505 Http Version Not Supported"},
        {299, "299 Success"},
        {199, "199 Informational"},
        {399, "399 Redirected"},
        {418, "418 Client Error"},
        {599, "599 Server Error"},
    };
    for (const auto& [status, text] : cases) {
        ApiResponse r;
        r.status = status;
        EXPECT_EQ(r.statusText(), QString::fromUtf8(text)) << status;
    }
}

TEST(ApiResponse, EqualityLeavesOutUrlTimingAndCaptured)
{
    ApiResponse a;
    a.status = 200;
    a.headers = {{"A", "1"}, {"B", "2"}};
    a.data = "body";
    a.ms = 12.5;
    a.date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    a.checks = {{"c1", "Status = 200", true, "200"}};
    // The copy differs from the original in just the three fields that equality must ignore.
    ApiResponse b = a;
    b.url = QStringLiteral("http://elsewhere/");
    b.timing = ApiTiming {1.0, 2.0, std::nullopt, 1.0, 1.0, 1.0};
    b.captured = {QStringLiteral("token")};
    EXPECT_EQ(a, b);

    // Every call changes a fresh copy, so the changes don't add up. In the last one, header "A"
    // with "1" and header "A1" with an empty value both join to "A1", which is why they count as
    // equal.
    const auto differs = [&](std::function<void(ApiResponse&)> change) {
        ApiResponse c = a;
        change(c);
        return !(a == c);
    };
    // The same headers in another order are a difference.
    EXPECT_TRUE(differs([](ApiResponse& c) { c.headers = {{"B", "2"}, {"A", "1"}}; }));
    // An error that is present but empty is not the same as no error.
    EXPECT_TRUE(differs([](ApiResponse& c) { c.error = QString(); }));
    EXPECT_TRUE(differs([](ApiResponse& c) { c.data = "Body"; }));
    EXPECT_TRUE(differs([](ApiResponse& c) { c.checks[0].ok = false; }));
    EXPECT_TRUE(differs([](ApiResponse& c) { c.date = c.date.addSecs(1); }));
    // Headers compare as name-and-value texts.
    EXPECT_FALSE(differs([](ApiResponse& c) { c.headers = {{"A1", ""}, {"B", "2"}}; }));
}

// The parse result is dereferenced without a test, so the text must be valid JSON. Cases that
// should fail have to fail in fromJSON(), not in the parser.
JSONValue entry(const char* text)
{
    return *JSONValue::parseUtf8(QByteArray(text)).value;
}

TEST(ApiHistoryEntry, WrittenWithoutNullsAndReadStrictly)
{
    ApiHistoryEntry e;
    e.id = QStringLiteral("E1");
    // The 750 ms are there to be lost: the written form has whole seconds, so the entry reads back
    // as 23:59:58 exactly.
    e.date = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 750), Qt::UTC);
    e.request = ApiRequest::make(QStringLiteral("r"));
    e.ms = 41.25;
    JSONValue json = e.toJSON();
    // Status and error are unset and must be left out, not written as null.
    EXPECT_EQ(json.toObject().keys(), QStringList({"date", "id", "ms", "request"}));
    EXPECT_EQ(json.value(u"date").toString(), "2024-02-29T23:59:58Z");
    auto back = ApiHistoryEntry::fromJSON(json);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->status || back->error);
    EXPECT_EQ(back->date, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC));
    EXPECT_EQ(back->request, e.request);

    // 01:02:03 on 1 March at three hours ahead of UTC is 22:02:03 on 29 February in UTC. QDateTime
    // compares instants, so the entry read back equals this one although its offset is gone.
    e.date = QDateTime(QDate(2024, 3, 1), QTime(1, 2, 3), Qt::OffsetFromUTC, 3 * 3600);
    e.status = 201;
    e.error = QStringLiteral("Cancelled");
    // This round trip goes through the compact text, not just the JSON value.
    back = ApiHistoryEntry::fromJSON(*JSONValue::parseUtf8(e.toJSON().toCompactJson()).value);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, e);
    EXPECT_EQ(e.toJSON().value(u"date").toString(), "2024-02-29T22:02:03Z");

    // The four required fields stand without braces, so that a case can append its own fields
    // before closing the object.
    const char* base = R"("id":"x","date":"2024-01-02T03:04:05Z","request":{},"ms":1)";
    struct Case {
        QByteArray json;
        bool reads;
    };
    // Null for an optional field and unknown keys are accepted, while one field of the wrong type
    // rejects the whole entry. A date must have whole seconds, a "T", a "Z", a day that exists and
    // an hour below 24.
    const std::vector<Case> cases = {
        {QByteArray("{") + base + "}", true},
        {QByteArray("{") + base + R"(,"status":null,"error":null,"extra":[1]})", true},
        {QByteArray("{") + base + R"(,"status":"200"})", false},
        {QByteArray("{") + base + R"(,"status":200.5})", false},
        {QByteArray("{") + base + R"(,"error":404})", false},
        {R"({"id":"x","date":"2024-01-02T03:04:05Z","request":{}})", false},
        {R"({"id":"x","date":"2024-01-02T03:04:05Z","request":{},"ms":"1"})", false},
        {R"({"id":7,"date":"2024-01-02T03:04:05Z","request":{},"ms":1})", false},
        {R"({"id":"x","date":"2024-01-02T03:04:05Z","request":[],"ms":1})", false},
        {R"({"date":"2024-01-02T03:04:05Z","request":{},"ms":1})", false},
        {R"({"id":"x","date":"2024-01-02T03:04:05.5Z","request":{},"ms":1})", false},
        {R"({"id":"x","date":"2024-01-02T03:04:05+00:00","request":{},"ms":1})", false},
        {R"({"id":"x","date":"2024-01-02 03:04:05Z","request":{},"ms":1})", false},
        {R"({"id":"x","date":"2024-02-30T03:04:05Z","request":{},"ms":1})", false},
        {R"({"id":"x","date":"2024-01-02T24:00:00Z","request":{},"ms":1})", false},
        {R"({"id":"x","date":725846400,"request":{},"ms":1})", false},
        {"[]", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApiHistoryEntry::fromJSON(entry(c.json.constData())).has_value(), c.reads) << c.json.constData();
    // The strictness stops at the request: its fields fall back to defaults, so a numeric method
    // becomes GET and the entry still reads. A request that is not an object was rejected above.
    const auto lenientRequest = ApiHistoryEntry::fromJSON(
        entry(R"({"id":"x","date":"2024-01-02T03:04:05Z","request":{"method":3},"ms":1,"status":404})"));
    ASSERT_TRUE(lenientRequest);
    EXPECT_EQ(lenientRequest->request.method, "GET");
    EXPECT_EQ(lenientRequest->status, 404);
}

TEST(ApiRun, CountsPassedAndFailedItems)
{
    ApiRun run;
    // Skipped, pending and running items count on neither side, so these six give two passed and
    // one failed.
    for (StepStatus s : {StepStatus::passed, StepStatus::failed, StepStatus::skipped, StepStatus::passed,
                         StepStatus::pending, StepStatus::running})
    {
        ApiRun::Item item;
        item.status = s;
        run.items.push_back(item);
    }
    EXPECT_EQ(run.passed(), 2);
    EXPECT_EQ(run.failed(), 1);
    EXPECT_EQ(rawValue(StepStatus::skipped), "skipped");
    EXPECT_EQ(allCases<StepStatus>().size(), 5u);
}

} // namespace
