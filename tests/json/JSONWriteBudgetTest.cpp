/*
 * Writes several large values under a 2048-byte budget, compact and pretty, and checks that the
 * writer stops near it and returns a prefix of the full text. A small object then shows that a
 * text within the budget comes out whole and is not flagged as truncated.
 */
#include "json/JSONValue.h"

#include <gtest/gtest.h>

using namespace mirelto;

// A byte budget bounds the work of writing, also inside one huge string.
TEST(JSONWriteBudget, StopsSoonAfterTheBudgetWhateverTheTreeHolds)
{
    JSONArray many;
    for (int i = 0; i < 100000; ++i)
        many.push_back(JSONValue::object({{"k", i}}));
    // 1048576 characters in one value: a budget looked at only between values would be overshot by
    // about a MiB.
    const QString huge(1 << 20, u'x');
    struct Case {
        const char* what;
        JSONValue value;
    } cases[] = {
        {"many members", JSONValue(std::move(many))},
        {"one long string", JSONValue::object({{"a", 1}, {"s", huge}})},
        {"a bare long string", JSONValue(huge)},
        {"long escaped text", JSONValue(QString(1 << 18, u'"'))},
    };
    for (const Case& c : cases) {
        for (bool pretty : {false, true}) {
            JSONWriteOptions o;
            o.pretty = pretty;
            o.stopAfterBytes = 2048;
            const JSONWriteResult r = c.value.write(o);
            // Running out of budget is no error: ok stays true and truncated tells the difference.
            ASSERT_TRUE(r.ok) << c.what;
            EXPECT_TRUE(r.truncated) << c.what;
            // The slack lets the writer finish a step begun before the limit, so at most 2112
            // bytes.
            EXPECT_LE(r.bytes.size(), 2048 + 64) << c.what;
            // What was written is the start of the whole text.
            o.stopAfterBytes = 0;
            EXPECT_TRUE(c.value.write(o).bytes.startsWith(r.bytes)) << c.what;
        }
    }
    JSONWriteOptions o;
    o.stopAfterBytes = 2048;
    const JSONWriteResult small = JSONValue::object({{"s", "short"}}).write(o);
    EXPECT_FALSE(small.truncated);
    EXPECT_EQ(small.bytes, R"({"s":"short"})");
}
