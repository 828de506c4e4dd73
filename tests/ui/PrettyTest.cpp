/*
 * Checks the text made from JSON bodies, byte counts, clock times and file sizes, and the writing
 * of exported files. JSON can take two roads: Pretty::reindented, a single pass that may decline,
 * and the tree, whose output through treeJson is the reference here. Pretty::json has to agree
 * with the tree, and returns its input unchanged where the tree gives nothing. The default locale
 * is shared by the whole process, so the test that switches it to German puts the C locale back.
 */
#include "TreeJson.h"
#include "UiTestSupport.h"

#include "ui/ByteSize.h"
#include "ui/Exporter.h"
#include "json/JSONValue.h"
#include "ui/Pretty.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <random>

using namespace mirelto;
using mirelto::test::treeJson;
using mirelto::test::UiFixture;

TEST(Pretty, JsonIsReindentedWithSortedKeysOrLeftAlone)
{
    EXPECT_EQ(Pretty::json("\n\n  {\"b\":1,\"a\":[true,null,\"x\"]}  \n"),
              "{\n  \"a\" : [\n    true,\n    null,\n    \"x\"\n  ],\n  \"b\" : 1\n}");
    EXPECT_EQ(Pretty::json("[{\"z\":{\"y\":2,\"x\":1}}]"),
              "[\n  {\n    \"z\" : {\n      \"x\" : 1,\n      \"y\" : 2\n    }\n  }\n]");
    // Unchanged includes the outer white space. A bare string, number or literal is valid JSON but
    // has nothing to indent, so it is left alone just like broken input.
    for (const char* unchanged : {"", "  \"text\"  ", "42", " true", "{", "{\"a\":1} extra", "[1,]", "{'a':1}",
                                  "  plain words \n", "[1] [2]"})
        EXPECT_EQ(Pretty::json(unchanged), QString(unchanged)) << unchanged;
}

// A document past the size where the tree's parser changes road, with every
// kind of value, unsorted and repeated keys, escapes and odd numbers.
QString largeDocument()
{
    // A fixed seed gives the same document on every run. The draws use % and no standard
    // distribution, because the output of mt19937 is fixed by the standard and that of the
    // distributions is not.
    std::mt19937 rng(7);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a number that passes through a
    // double on one road only would show as a difference.
    static const char* const leaves[] = {"true", "false", "null", "0", "-0", "12.50", "1e-7", "-3.25E+2",
                                         "9007199254740993", "123456789012345678901234567890", "0.1",
                                         R"("plain")", R"("q\"\\\/\b\f\n\r\t\u0007\u00e9\ud83d\ude00 é")",
                                         R"("{{token}}")", "[]", "{}"};
    static const char* const keys[] = {"id", "name", "\\u0061", "a", "z", "\\u00e9", "é", "\\\"", "b", "\\ue000",
                                       "\\ud83d\\ude00"};
    QString out;
    // A std::function, so that the lambda can call itself by name.
    std::function<void(int)> value = [&](int depth) {
        const unsigned pick = rng() % 10;
        // Of the ten picks, 0 to 4 write a leaf, 5 and 6 an array and 7 to 9 an object. Past depth
        // 5 only leaves are written, which ends the recursion.
        if (depth > 5 || pick < 5) {
            out += QString::fromUtf8(leaves[rng() % std::size(leaves)]);
        } else if (pick < 7) {
            out += u'[';
            for (int i = int(rng() % 6); i > 0; --i) {
                value(depth + 1);
                // The count runs down to 1, so the last element gets no comma. With a count of 0
                // the container stays empty.
                if (i > 1)
                    out += QStringLiteral(" , ");
            }
            out += u']';
        } else {
            out += QStringLiteral("{ ");
            for (int i = int(rng() % 6); i > 0; --i) {
                out += u'"' + QString::fromUtf8(keys[rng() % std::size(keys)]) + QStringLiteral("\":\n");
                value(depth + 1);
                if (i > 1)
                    out += u',';
            }
            out += u'}';
        }
    };
    out += u'[';
    // At least 1,179,648 characters, checked only between whole values, so the end may run over.
    // Every value leaves a comma behind, and the closing object after the loop takes the last one
    // to keep the array valid.
    while (out.size() < (1 << 20) + (1 << 17)) {
        value(0);
        out += u',';
    }
    out += QStringLiteral("{\"last\":1}]");
    return out;
}

TEST(Pretty, OnePassReindentWritesWhatTheTreeWrites)
{
    struct Case {
        const char* name;
        QString body;
        // Whether the one pass vouches for it; otherwise the tree decides.
        bool onePass;
    };
    // Exactly 512 levels, the deepest the one pass accepts. The "513 levels" case wraps this in
    // one more pair of brackets and is declined.
    const QString deepArray = QString(512, u'[') + QString(512, u']');
    QString deepObject;
    for (int i = 0; i < 512; ++i)
        deepObject += QStringLiteral("{\"k\":");
    deepObject += u'1' + QString(512, u'}');
    // A false flag says only that the one pass declines. Whether the body is valid is not written
    // here: treeJson decides it when the case runs.
    const std::vector<Case> cases = {
        {"unsorted keys", R"({"b":1,"a":[true,null,"x"],"c":{"y":{},"x":[]}})", true},
        {"repeated keys, the last wins", R"({"b":{"d":1,"c":2},"a":1,"b":3,"a":{"z":1,"y":[1]}})", true},
        {"white space", "  \n{ \"a\" :\t1 , \"b\" : [ ] , \"c\":{ } }\r\n", true},
        {"escapes", R"({"s":"q\"b\\s\/n\n\r\t\b\f\u0001\u001F\u0041\u00e9\u20AC\ud83d\ude00 é € 😀 )" "\x7f\"}", true},
        {"escaped keys in code-point order",
         R"({"\u0062":1,"a":2,"\u00e9":3,"z":4,"\"":5,"\\":6,"\uffff":7,"\ud83d\ude00":8,"\ue000":9,"é":10})", true},
        {"keys equal only once unescaped", R"({"\u0061":1,"a":2})", true},
        {"numbers",
         "[0,-0,1.0,-0.0,1e2,1E+2,1.5,0.1,-12.5e-3,1e300,1e-7,123456789012345,1234567890123456,-123456789012345,"
         "12345678901234567890123,-9223372036854775809,18446744073709551615,18446744073709551616,"
         "999999999999999.9,1e15,1e14,2.2250738585072014e-308,1e0000000000000000001,0.30000000000000004,"
         "100000000000000000000.0,-1.7976931348623157e308]",
         true},
        {"placeholders in strings", R"({"t":"{{token}}","u":["{{a}}"]})", true},
        {"empty containers", "[[],{},[[]],{\"a\":{}}]", true},
        {"512 levels of arrays", deepArray, true},
        {"512 levels of objects", deepObject, true},
        {"a large document", largeDocument(), true},
        {"a subnormal", "[5e-324]", true},
        {"an underflow", "[1e-400]", false},
        {"a lone high surrogate", R"(["\ud800"])", false},
        {"a lone low surrogate", R"(["\udc00"])", false},
        {"a high surrogate before a letter", R"(["\ud800\u0041"])", false},
        {"a raw lone surrogate", QStringLiteral("[\"a") + QChar(0xD800) + QStringLiteral("b\"]"), false},
        {"a raw pair", QStringLiteral("{\"") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("\":1,\"\uffff\":2}"), true},
        {"513 levels", u'[' + deepArray + u']', false},
        {"an unquoted placeholder", R"({"n": {{n}}})", false},
        {"a placeholder element", "[{{a}}, 1]", false},
        {"a trailing comma", R"({"a":1,})", false},
        {"a trailing comma in an array", "[1,]", false},
        {"no colon", R"({"a" 1})", false},
        {"a leading zero", R"({"a":01})", false},
        {"a bare dot", R"({"a":1.})", false},
        {"no integer part", R"({"a":.5})", false},
        {"a lone minus", R"({"a":-})", false},
        {"a plus", R"({"a":+1})", false},
        {"a cut literal", R"({"a":tru})", false},
        {"a long literal", R"({"a":truex})", false},
        {"a bad escape", R"(["\x"])", false},
        {"a short unicode escape", R"(["\u12"])", false},
        {"a raw tab in a string", "[\"a\tb\"]", false},
        {"text after the value", R"({"a":1} x)", false},
        {"two documents", "[1] [2]", false},
        {"single quotes", "{'a':1}", false},
        {"NaN", R"({"a":NaN})", false},
        {"infinity", "[1e400]", false},
        {"minus infinity", "[-1e400]", false},
        {"an open object", R"({"a":1)", false},
        {"an open string", R"(["abc)", false},
        {"a lone bracket", "[", false},
        {"a number key", "{1:2}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> tree = treeJson(c.body);
        bool strict = false;
        // Where the tree has no result, the body itself is expected back, with its outer white
        // space.
        EXPECT_EQ(Pretty::json(c.body, &strict), tree.value_or(c.body));
        EXPECT_EQ(strict, tree.has_value());
        // The one pass gets the text without outer white space; the "white space" case starts with
        // blanks and ends in a line break.
        const auto fast = Pretty::reindented(c.body.trimmed());
        EXPECT_EQ(fast.has_value(), c.onePass);
        // Declining is always allowed to the one pass, but an answer that differs from the tree's
        // is not.
        if (fast && tree)
            EXPECT_EQ(*fast, *tree);
    }
}

TEST(Pretty, ByteCounts)
{
    struct Case {
        qint64 count;
        const char* text;
    };
    // The unit is chosen before rounding: 1048575 is below 1 MB, so it is divided by 1024 to
    // 1023.999 and rounds to "1024.0 KB". MB is the largest unit, so 5 × 1024 MB stays "5120.0
    // MB", and a negative count stays in bytes.
    for (const Case& c : std::vector<Case>{{0, "0 B"},
                                           {1023, "1023 B"},
                                           {1024, "1.0 KB"},
                                           {1536, "1.5 KB"},
                                           {1048575, "1024.0 KB"},
                                           {1048576, "1.0 MB"},
                                           {5LL * 1024 * 1024 * 1024, "5120.0 MB"},
                                           {-5, "-5 B"}})
        EXPECT_EQ(Pretty::bytes(c.count), c.text) << c.count;
    // German writes a decimal comma, so a number formatted through the default locale would give
    // "1,5 KB".
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(Pretty::bytes(1536), "1.5 KB") << "the separator is a dot in every locale";
    QLocale::setDefault(QLocale::c());
}

TEST_F(UiFixture, ClockFormatsFollowTheSettings)
{
    // Single-digit minutes and seconds and 42 ms show the padding with zeros. Hour 13 and hour 0
    // are the ones that a 12-hour clock has to turn into 1 and 12.
    const QDateTime t(QDate(2026, 3, 14), QTime(13, 5, 9, 42));
    const QDateTime midnight(QDate(2026, 3, 14), QTime(0, 0, 0));
    struct Case {
        bool hour12;
        bool ms;
        const char* pattern;
        const char* afternoon;
        const char* midnight;
    };
    for (const Case& c : std::vector<Case>{{false, true, "HH:mm:ss.SSS", "13:05:09.042", "00:00:00.000"},
                                           {false, false, "HH:mm:ss", "13:05:09", "00:00:00"},
                                           {true, false, "h:mm:ss a", "1:05:09 PM", "12:00:00 AM"},
                                           {true, true, "h:mm:ss.SSS a", "1:05:09.042 PM", "12:00:00.000 AM"}}) {
        settings->setHour12(c.hour12);
        // Fetched after the setting changes, since the pattern depends on both hour12 and the ms
        // flag.
        const ClockFormatter& f = Pretty::formatter(c.ms);
        EXPECT_EQ(f.pattern(), c.pattern);
        EXPECT_EQ(f.format(t), c.afternoon);
        EXPECT_EQ(f.format(midnight), c.midnight);
        EXPECT_EQ(&Pretty::formatter(c.ms), &f) << "one formatter per pattern";
    }
    settings->setHour12(false);
    // The time was built as local time, so the formatter must turn the epoch value back into local
    // time to give 13:05:09 in whatever zone the test runs.
    EXPECT_EQ(Pretty::formatter(false).formatMs(t.toMSecsSinceEpoch()), "13:05:09");
}

TEST(ByteSize, FileSizesInDecimalUnits)
{
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(ByteSize::format(0), "0 bytes");
    // Divided by 1000 × 1000; units of 1024 would give 1.4 MB.
    EXPECT_EQ(ByteSize::format(1500000), "1.5 MB");
}

TEST(Exporter, WritesUtf8AtomicallyAndSaysWhyAWriteFailed)
{
    QTemporaryDir dir;
    // The "out" folder does not exist yet, so the write has to create it.
    const QString path = dir.filePath("out/notes.txt");
    QString error;
    ASSERT_TRUE(Exporter::write(path, QString::fromUtf8("Grüße, 世界"), &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The literal is split before "e" because a hex escape takes every hex digit that follows, and
    // "e" is one.
    EXPECT_EQ(f.readAll(), QByteArray("Gr\xc3\xbc\xc3\x9f" "e, \xe4\xb8\x96\xe7\x95\x8c"));
    f.close();

    // A folder in the way of the file: the write fails and says so.
    QDir(dir.path()).mkpath("out/taken.txt");
    // Cleared so that a message found below can only come from the failed write.
    error.clear();
    EXPECT_FALSE(Exporter::write(dir.filePath("out/taken.txt"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
