/*
 * Runs tables of JSON texts through the lenient field readers and the level mapping, and checks
 * what is accepted, what is converted and what falls back to a default. Field wraps a text into a
 * message and hands the readers a pointer to the value, or null for an empty text, so a missing
 * field is tested next to the wrong types. Each failure prints the text of its case.
 */
#include "store/Wire.h"

#include <gtest/gtest.h>

#include <limits>

using mirelto::JSONValue;
namespace Wire = mirelto::Wire;

namespace {

// The field "v" of a message written as JSON text; none when the text is empty.
struct Field {
    JSONValue message;
    explicit Field(const char* json)
    {
        // The parse result is dereferenced unchecked, so a case must be valid JSON or empty.
        if (*json)
            message = *JSONValue::parse(QStringLiteral("{\"v\":") + QString::fromUtf8(json) + u'}');
    }
    // The pointer leads into message and is good only while this Field lives. A temporary lasts to
    // the end of the full expression, long enough for a reader called within it.
    const JSONValue* get() const { return message.find(u"v"); }
};

} // namespace

TEST(Wire, DatesAreMillisecondsOrTheTimeOfReading)
{
    // Only numbers above zero and true give a date. Digits inside a string are not converted, and
    // 1.9 is cut to 1.
    const struct {
        const char* json;
        qint64 ms; // -1: the time of reading
    } cases[] = {
        { "1700000000000", 1700000000000 },
        { "true", 1 },
        { "1.9", 1 },
        { "0", -1 },
        { "-5", -1 },
        { "\"1700000000000\"", -1 },
        { "null", -1 },
        { "false", -1 },
        { "[1]", -1 },
        { "", -1 },
        // Absurd instants are held at the end of the year 9999.
        { "1e300", 253402300799999 },
        { "9223372036854775807", 253402300799999 },
    };
    for (const auto& c : cases) {
        // Reading the clock on both sides of the call brackets a fallback date, whose exact value
        // cannot be known.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QDateTime d = Wire::date(Field(c.json).get());
        const QDateTime after = QDateTime::currentDateTimeUtc();
        if (c.ms < 0) {
            EXPECT_TRUE(d >= before && d <= after) << c.json;
            // The same inputs must give no date at all from the variant without a fallback.
            EXPECT_FALSE(Wire::dateIfGiven(Field(c.json).get())) << c.json;
        } else {
            EXPECT_EQ(d.toMSecsSinceEpoch(), c.ms) << c.json;
        }
    }
    EXPECT_EQ(Wire::date(Field("1700000000000").get()), QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));
    // NaN compares false with every bound, so range checks alone would not catch it; it becomes
    // the epoch.
    EXPECT_EQ(Wire::fromMilliseconds(std::numeric_limits<double>::quiet_NaN()).toMSecsSinceEpoch(), 0);
}

TEST(Wire, BooleansNumbersAndTexts)
{
    // Any nonzero number is true, so -0.5 is true though its integer is 0. Strings are never read
    // as flags or numbers, nor numbers as text. The last two rows sit at the edge of qint64: -2^63
    // still fits, 2^63 is one too many and gives no integer.
    const struct {
        const char* json;
        bool flag;
        double number; // with default 7
        std::optional<qint64> integer;
        QString text; // with default "d"
    } cases[] = {
        { "true", true, 1, 1, "d" },
        { "false", false, 0, 0, "d" },
        { "1", true, 1, 1, "d" },
        { "0", false, 0, 0, "d" },
        { "-0.5", true, -0.5, 0, "d" },
        { "2.9", true, 2.9, 2, "d" },
        { "-2.9", true, -2.9, -2, "d" },
        { "\"true\"", false, 7, std::nullopt, "true" },
        { "\"3\"", false, 7, std::nullopt, "3" },
        { "null", false, 7, std::nullopt, "d" },
        { "[]", false, 7, std::nullopt, "d" },
        { "{}", false, 7, std::nullopt, "d" },
        { "", false, 7, std::nullopt, "d" },
        { "1e300", true, 1e300, std::nullopt, "d" },
        { "-9223372036854775808", true, -9223372036854775808.0, std::numeric_limits<qint64>::min(), "d" },
        { "9223372036854775808", true, 9223372036854775808.0, std::nullopt, "d" },
    };
    for (const auto& c : cases) {
        const Field f(c.json);
        EXPECT_EQ(Wire::boolean(f.get()), c.flag) << c.json;
        EXPECT_EQ(Wire::number(f.get(), 7), c.number) << c.json;
        EXPECT_EQ(Wire::integerIfGiven(f.get()), c.integer) << c.json;
        EXPECT_EQ(Wire::integer(f.get(), 42), c.integer.value_or(42)) << c.json;
        EXPECT_EQ(Wire::text(f.get(), "d"), c.text) << c.json;
    }
}

TEST(Wire, ListsAndStrings)
{
    // Only the objects survive, in their order; a lone object is not taken as a list of one.
    const Field mixed(R"([{"a":1}, 2, "s", {"b":2}, null, [3]])");
    const auto objects = Wire::list(mixed.get());
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].value(u"a"), JSONValue(1));
    EXPECT_EQ(objects[1].value(u"b"), JSONValue(2));
    EXPECT_TRUE(Wire::list(Field(R"({"a":1})").get()).empty());
    EXPECT_TRUE(Wire::list(Field("").get()).empty());

    // Booleans turn into 1 and 0, null into its own name, and nested values into compact JSON with
    // the slash left unescaped.
    EXPECT_EQ(Wire::strings(Field(R"(["a", 2, 2.5, true, false, null, [1,"x"], {"k":"v/w"}])").get()),
              QStringList({ "a", "2", "2.5", "1", "0", "null", R"([1,"x"])", R"({"k":"v/w"})" }));
    // A bare number is no list. Inside one, all twenty digits must survive, which a detour through
    // a double would not allow.
    EXPECT_EQ(Wire::strings(Field("12345678901234567890").get()), QStringList());
    EXPECT_EQ(Wire::strings(Field("[12345678901234567890]").get()), QStringList({ "12345678901234567890" }));
    EXPECT_TRUE(Wire::strings(Field("\"a\"").get()).isEmpty());
}

TEST(NativeLevel, MapsExactNames)
{
    // Matching is exact and case-sensitive: "Error", "WARN" and "warning" all fall to info, as
    // does an empty name. Fault joins error, and verbose joins debug.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "fault", "error" }, { "error", "error" }, { "warn", "warn" }, { "debug", "debug" },
        { "verbose", "debug" }, { "info", "info" }, { "warning", "info" }, { "Error", "info" },
        { "WARN", "info" }, { "default", "info" }, { "", "info" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(mirelto::NativeLevel::map(c.in), QString::fromLatin1(c.out)) << c.in;
}
