/*
 * Checks how push payloads become named, pretty-printed samples and how a vitals message is read
 * when its fields have unexpected types. The helper wraps a list literal in an object, parses it
 * and passes the value it finds to PushSample::list, so the tests start from parsed JSON. The
 * tests share no state and can run in any order.
 */
#include "store/PushSamples.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

std::vector<PushSample> samples(const char* list)
{
    const auto message = JSONValue::parse(QStringLiteral("{\"list\":") + QString::fromUtf8(list) + u'}');
    EXPECT_TRUE(message) << list;
    return PushSample::list(message ? message->find(u"list") : nullptr);
}

} // namespace

TEST(PushSample, NamesAndPayloads)
{
    const auto list = samples(R"([
        {"title":"Order shipped","payload":"hello"},
        {"name":"N","title":"T","payload":"{\"b\":1,\"a\":\"x/y\"}"},
        {"name":"","title":"T","payload":"[1]"},
        {"payload":{"z":[],"aps":{"alert":"a/b"}}},
        {"name":"number","payload":42},
        {"name":"null","payload":null},
        {"name":"missing"},
        "not an object",
        {"name":3,"title":"Title wins over a number","payload":"p"}
    ])");
    // Nine elements give five samples: the number, null and missing payloads and the bare string
    // are skipped.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].name, "Order shipped");
    EXPECT_EQ(list[0].payload, "hello");
    EXPECT_EQ(list[1].name, "N");
    EXPECT_EQ(list[1].payload, "{\n  \"a\" : \"x/y\",\n  \"b\" : 1\n}");
    // An empty "name" does not fall back to "title"; the pretty payload names the sample instead.
    EXPECT_EQ(list[2].name, "[\n  1\n]");
    EXPECT_EQ(list[3].payload, "{\n  \"aps\" : {\n    \"alert\" : \"a/b\"\n  },\n  \"z\" : []\n}");
    // Named by the first 40 characters of the pretty payload.
    EXPECT_EQ(list[3].name, list[3].payload.left(40));
    EXPECT_TRUE(list[3].name.startsWith("{\n"));
    EXPECT_EQ(list[4].name, "Title wins over a number");

    EXPECT_TRUE(PushSample::list(nullptr).empty());
    EXPECT_TRUE(samples(R"({"a":1})").empty());
}

TEST(PushSample, IdentityAndPretty)
{
    EXPECT_EQ((PushSample { "a", "{}" }).id(), (PushSample { "a", "{}" }).id());
    // Without a separator both pairs would join to "ab" and share an id.
    EXPECT_NE((PushSample { "a", "b" }).id(), (PushSample { "ab", "" }).id());
    EXPECT_EQ((PushSample { "a", "b" }).id(), QString("a") + QChar(0x1F) + "b");

    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "hello", "hello" },
        { "42", "42" },
        { "\"s\"", "\"s\"" },
        { " {\"k\":\"a/b\"} ", "{\n  \"k\" : \"a/b\"\n}" },
        { "{\"k\":", "{\"k\":" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PushSample::pretty(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Grapheme counting: a 40-character name never splits a flag.
    QString flags;
    // Each flag takes four UTF-16 units, so 30 flags are 120 units but 30 graphemes. That is under
    // 40, so the name stays whole; cutting at 40 units would leave ten flags.
    for (int i = 0; i < 30; ++i)
        flags += QString::fromUtf8("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa");
    const JSONValue list = *JSONValue::parse("[{\"payload\":\"" + flags + "\"}]");
    const auto named = PushSample::list(&list);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].name, flags);
}

TEST(WebVitals, ParsesMetricsAndCounts)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const WebVitals v = WebVitals::from(*JSONValue::parse(R"({"t":"vitals",
        "metrics":{"LCP":{"value":2300,"rating":"good"},"CLS":0.1,"INP":{"value":"80","rating":3,"target":"button#buy"}},
        "longTaskMs":true,"interactions":4.8,"url":"https://shop.test/"})"));
    // CLS is a bare number rather than an object, so it is left out.
    ASSERT_EQ(v.metrics.size(), 2u);
    EXPECT_EQ(v.metrics.at("LCP"), (WebVital { 2300, "good", "" }));
    // Text "80" is not read as a number and gives 0; the numeric rating gives an empty text.
    EXPECT_EQ(v.metrics.at("INP"), (WebVital { 0, "", "button#buy" }));
    EXPECT_EQ(v.longTasks, 0);
    // A boolean true counts as 1, and 4.8 below is cut to 4.
    EXPECT_EQ(v.longTaskMs, 1);
    EXPECT_EQ(v.interactions, 4);
    EXPECT_EQ(v.url, "https://shop.test/");
    EXPECT_GE(v.date, before);

    const WebVitals empty = WebVitals::from(*JSONValue::parse(R"({"metrics":[1],"ts":1700000000000,"longTasks":-1e300})"));
    EXPECT_TRUE(empty.metrics.empty());
    EXPECT_EQ(empty.date.toMSecsSinceEpoch(), 1700000000000);
    // A number far outside the integer range gives 0 instead of overflowing.
    EXPECT_EQ(empty.longTasks, 0);
}
