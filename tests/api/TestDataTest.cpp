// Test data generators: the form of every value, draws forced through the
// byte source, the Luhn test and the catalogue.

#include "api/TestData.h"

#include "api/ApiHistoryEntry.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <deque>
#include <functional>

using namespace mirelto;

namespace {

// Checks the test data generators from two sides: many real draws are matched against the form and
// range each name promises, and a scripted byte source forces chosen draws to hit the edges of the
// arithmetic. The byte source is state shared by the whole of TestData, so a test that replaces it
// must put the default back before the next one runs. Patterns are anchored at both ends here, so
// an alternation such as true|false has to match the whole text. The last tests cover the card
// checksum and the list of generator names.
bool matches(const QString& text, const char* pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))).match(text).hasMatch();
}

// Hands out exactly these bytes, then zeros; restores the secure source
// when the test ends.
class ForcedBytes {
public:
    // The installed callback holds a pointer to this object, so the object must stay in place
    // until its destructor has removed the callback. Use one at a time: destroying either of two
    // would drop the source the other still relies on.
    explicit ForcedBytes(std::vector<unsigned char> bytes) : bytes_(bytes.begin(), bytes.end())
    {
        TestData::setByteSource([this](qsizetype count) {
            QByteArray out;
            for (qsizetype i = 0; i < count; ++i) {
                // Running out is not an error. A generator that draws more than expected gets
                // zeros, so a test that cares has to check used() or drawn().
                out += char(bytes_.empty() ? 0 : bytes_.front());
                if (!bytes_.empty())
                    bytes_.pop_front();
            }
            // The count includes the padding zeros, so drawn() can exceed the number of forced
            // bytes.
            drawn_ += count;
            return out;
        });
    }
    ~ForcedBytes() { TestData::setByteSource(nullptr); }
    qsizetype drawn() const { return drawn_; }
    // True once the last forced byte has been taken, which shows that a rejected draw was followed
    // by another one.
    bool used() const { return bytes_.empty(); }

private:
    std::deque<unsigned char> bytes_;
    qsizetype drawn_ = 0;
};

struct Form {
    const char* name;
    const char* pattern;
    // An extra check for what a pattern cannot express, such as a numeric range or a checksum.
    // Left null, only the pattern counts.
    std::function<bool(const QString&)> also = nullptr;
};

bool inRange(const QString& text, qint64 lo, qint64 hi)
{
    // Text that is not a number, or overflows 64 bits, converts to 0. Without this flag it would
    // pass in a range that contains 0.
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok && v >= lo && v <= hi;
}

TEST(TestData, EveryNameGivesAValueOfItsForm)
{
    const QSet<QString> weak = {"123456", "password", "qwerty", "111111", "abc123"};
    // One second early because the date values carry whole seconds. A value made at 10.9 s reads
    // back as 10, which is before a start of 10.9 but not before 9.9.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Rows with odd arguments pin the fallback rules. A readable length is clamped: password 4
    // gives 8 and 500 gives 128, string 0 gives 1 and 100000 gives 4096. An unreadable one, such
    // as 1e9 or a number too big for 64 bits, gives the default of 16 or 12. A bad or reversed
    // integer range gives 0 to 1000, and an unlisted phone code gives one of the seven listed
    // prefixes.
    const std::vector<Form> forms = {
        {"$randomEmail", "[a-z]+\\.[a-z]+\\.[a-z2-9]{6}@example\\.com"},
        {"$randomEmail()", "[a-z]+\\.[a-z]+\\.[a-z2-9]{6}@example\\.com"},
        {"$randomExampleEmail", "[a-z]+\\.[a-z]+\\.[a-z2-9]{6}@example\\.com"},
        {"$randomEmail(corp.test)", "[a-z]+\\.[a-z]+\\.[a-z2-9]{6}@corp\\.test"},
        {"$randomEmail(jane+old@example.org)", "jane\\+[a-z2-9]{6}@example\\.org"},
        {"$randomEmail(jane@)", "jane\\+[a-z2-9]{6}@example\\.com"},
        {"$randomEmail(@corp.test)", "[a-z]+\\.[a-z]+\\.[a-z2-9]{6}@corp\\.test"},
        {"$randomPassword", ".{16}"},
        {"$randomPassword(4)", ".{8}"},
        {"$randomPassword(500)", ".{128}"},
        {"$randomPassword(99999999999999999999)", ".{16}"},
        {"$randomWeakPassword", ".+", [&](const QString& v) { return weak.contains(v); }},
        {"$randomFirstName", "[A-Z][a-z]+"},
        {"$randomLastName", "[A-Z][a-z]+"},
        {"$randomFullName", "[A-Z][a-z]+ [A-Z][a-z]+"},
        {"$randomUserName", "[a-z]+_[a-z]+[1-9][0-9]{1,2}"},
        {"$randomPhoneNumber(49)", "\\+49[2-9][0-9]{10}"},
        {"$randomPhoneNumber(+49)", "\\+49[2-9][0-9]{10}"},
        {"$randomPhoneNumber(+998)", "\\+998[2-9][0-9]{8}"},
        {"$randomPhoneNumber(+12345)",
         "(\\+1[2-9][0-9]{9}|\\+7[2-9][0-9]{9}|\\+44[2-9][0-9]{9}|\\+49[2-9][0-9]{10}|\\+998[2-9][0-9]{8}|\\+90[2-9][0-9]{9}|\\+81[2-9][0-9]{9})"},
        {"$randomInt(5,5)", "5"},
        {"$randomInt( 1 , 99 )", "[0-9]+", [](const QString& v) { return inRange(v, 1, 99); }},
        {"$randomInt(-5,-3)", "-[0-9]", [](const QString& v) { return inRange(v, -5, -3); }},
        {"$randomInt(9,1)", "[0-9]+", [](const QString& v) { return inRange(v, 0, 1000); }},
        {"$randomInt(7)", "[0-9]+", [](const QString& v) { return inRange(v, 0, 1000); }},
        {"$randomInt(99999999999999999999,1)", "[0-9]+", [](const QString& v) { return inRange(v, 0, 1000); }},
        {"$randomInt(1.5,3)", "[0-9]+", [](const QString& v) { return inRange(v, 0, 1000); }},
        {"$randomFloat", "[0-9]{1,4}\\.[0-9]{2}", [](const QString& v) { return v.toDouble() <= 1000; }},
        {"$randomBoolean", "true|false"},
        {"$randomString", "[a-km-zA-HJ-NP-Z2-9]{12}"},
        {"$randomString(0)", "[a-km-zA-HJ-NP-Z2-9]"},
        {"$randomString(-3)", "[a-km-zA-HJ-NP-Z2-9]"},
        {"$randomString(100000)", "[a-km-zA-HJ-NP-Z2-9]{4096}"},
        {"$randomString(1e9)", "[a-km-zA-HJ-NP-Z2-9]{12}"},
        {"$randomAlphaNumeric", "[a-km-zA-HJ-NP-Z2-9]"},
        {"$randomWord(5)", "[a-z]+"},
        {"$randomCity", "[A-Z][a-z]+"},
        {"$randomCountry", "[A-Z][A-Za-z ]+"},
        {"$randomCountryCode", "[A-Z]{2}"},
        {"$randomIP", "([0-9]{1,3}\\.){3}[0-9]{1,3}",
         [](const QString& v) {
             // The pattern alone would let 999 through, so each part is checked as a number; 0 and
             // 255 are excluded as well.
             for (const QString& part : v.split(u'.'))
                 if (!inRange(part, 1, 254))
                     return false;
             return true;
         }},
        {"$randomIPV6", "(([1-9a-f][0-9a-f]{0,3}|0):){7}([1-9a-f][0-9a-f]{0,3}|0)"},
        {"$randomDomainName", "[a-z]+-[a-z]+\\.example"},
        {"$randomUrl", "https://[a-z]+\\.example/[a-z]+"},
        {"$randomHexColor", "#[0-9a-f]{6}"},
        {"$randomDatePast", "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z",
         [&](const QString& v) {
             const auto d = ApiDates::read(v);
             const QDateTime now = QDateTime::currentDateTimeUtc();
             // The window runs from one day (86400 s) to 365 days (31536000 s) back. The extra
             // second at each end absorbs the dropped fraction and the time between the draw and
             // this check.
             return d && *d <= now.addSecs(-86400 + 1) && *d >= before.addSecs(-31536000 - 1);
         }},
        {"$randomDateFuture", "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z",
         [&](const QString& v) {
             const auto d = ApiDates::read(v);
             return d && *d >= before.addSecs(86400 - 1) && *d <= QDateTime::currentDateTimeUtc().addSecs(31536000 + 1);
         }},
        {"$randomCardNumber", "4000[0-9]{12}", [](const QString& v) { return TestData::luhn(v); }},
        {"$randomUUID", "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"},
        {"$uuid", "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"},
        {"$guid", "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"},
        {"$timestamp", "[0-9]{10}",
         [&](const QString& v) {
             return inRange(v, before.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch());
         }},
        {"$isoTimestamp", "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z",
         [&](const QString& v) {
             const auto d = ApiDates::read(v);
             return d && *d >= before && *d <= QDateTime::currentDateTimeUtc();
         }},
    };
    for (const Form& f : forms) {
        // Values are random, so one draw could miss a rare bad form. Fifty draws per row make such
        // a miss less likely.
        for (int i = 0; i < 50; ++i) {
            const std::optional<QString> v = TestData::value(QString::fromLatin1(f.name));
            ASSERT_TRUE(v) << f.name;
            ASSERT_TRUE(matches(*v, f.pattern)) << f.name << " gave " << v->toStdString();
            if (f.also) {
                ASSERT_TRUE(f.also(*v)) << f.name << " gave " << v->toStdString();
            }
        }
    }
    // Names match exactly, including case and the dollar sign, and brackets must be paired. Unlike
    // bad arguments, which fall back to defaults, these give no value.
    for (const char* none : {"$RandomInt", "$randomint", "randomInt", "$randomInt(1,2", "$randomInt)", "", "$nope",
                             "{{$randomInt}}"})
        EXPECT_FALSE(TestData::value(QString::fromLatin1(none))) << none;
}

TEST(TestData, PasswordsHaveEveryClassAndNoLookAlikes)
{
    for (const bool symbols : {true, false}) {
        // Lengths on both sides of the limits: -1 must come out as 8 and 1000 as 128.
        for (const qint64 length : {qint64(-1), qint64(8), qint64(16), qint64(20), qint64(128), qint64(1000)}) {
            for (int i = 0; i < 40; ++i) {
                const QString p = TestData::password(length, symbols);
                EXPECT_EQ(p.size(), std::clamp<qint64>(length, 8, 128));
                // Eight uniform draws from the 57 letters and digits would lack a digit about
                // three times in ten, so at the shortest length this holds only if the generator
                // makes sure of each class.
                EXPECT_TRUE(p.contains(QRegularExpression(QStringLiteral("[a-z]"))));
                EXPECT_TRUE(p.contains(QRegularExpression(QStringLiteral("[A-Z]"))));
                EXPECT_TRUE(p.contains(QRegularExpression(QStringLiteral("[0-9]"))));
                // Checks both directions: a symbol is present when asked for and absent when not.
                EXPECT_EQ(p.contains(QRegularExpression(QStringLiteral("[!@#$%^&*\\-_=+?]"))), symbols) << p.toStdString();
                EXPECT_FALSE(p.contains(QRegularExpression(QStringLiteral("[lIO01]")))) << p.toStdString();
                EXPECT_TRUE(matches(p, "[a-km-zA-HJ-NP-Z2-9!@#$%^&*\\-_=+?]+"));
            }
        }
    }
}

TEST(TestData, DrawsThrowAwayTheBiasedZoneAndReachBothEnds)
{
    {
        // 57 entries fit one byte: 228…255 would favour the first 28.
        ForcedBytes bytes({0xFF, 0xE4, 0xE3});
        // 57 goes four times into 256, so 0 to 227 are kept. 255 and 228 are thrown away, and 227
        // gives 56, the last index.
        EXPECT_EQ(TestData::below(57), 227u % 57);
        EXPECT_TRUE(bytes.used());
    }
    {
        ForcedBytes bytes({0xFF, 0x04});
        // 256 leaves a remainder of 1 over 3, so only 255 is rejected; the next byte, 4, gives 1.
        EXPECT_EQ(TestData::below(3), 1u);
        EXPECT_TRUE(bytes.used());
    }
    {
        // Eight bytes: above 2^63 lies the zone of 2^63 − 1 biased values.
        ForcedBytes bytes({0x80, 0, 0, 0, 0, 0, 0, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x07});
        // Bytes are read with the most significant first. The first eight make 2^63 + 5, which is
        // past the limit of 2^63 + 1 and is rejected; the next eight make 7.
        EXPECT_EQ(TestData::below((quint64(1) << 63) + 1), 7u);
        EXPECT_TRUE(bytes.used());
    }
    {
        ForcedBytes bytes({0xFF});
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(TestData::value(QStringLiteral("$randomInt(5,5)")), "5");
        // A range with a single value needs no randomness, so the forced byte stays unread.
        EXPECT_EQ(bytes.drawn(), 0);
    }
    {
        // There are 2^53 + 1 possible outcomes, which take 54 bits and so seven bytes.
        ForcedBytes low({0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(TestData::value(QStringLiteral("$randomFloat")), "0.00");
    }
    {
        // u = 2^53 / 2^53 = 1: the top of the range is drawn too.
        ForcedBytes high({0x20, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(TestData::value(QStringLiteral("$randomFloat")), "1000.00");
    }
    {
        ForcedBytes ends({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
        const QString full = QStringLiteral("$randomInt(-9223372036854775808,9223372036854775807)");
        // The full range has 2^64 values, a count that does not fit in 64 bits. The eight bytes
        // are then taken directly as a signed number: all ones is -1 and all zeros is 0, not the
        // minimum.
        EXPECT_EQ(TestData::value(full), "-1");
        EXPECT_EQ(TestData::value(full), "0");
    }
    {
        // 0x03E8 is 1000, the largest of the 1001 outcomes, so the upper bound is included.
        ForcedBytes top({0x03, 0xE8});
        EXPECT_EQ(TestData::value(QStringLiteral("$randomInt(0,1000)")), "1000");
    }
    {
        // A source that gives nothing still ends in a value.
        TestData::setByteSource([](qsizetype) { return QByteArray(); });
        EXPECT_TRUE(TestData::value(QStringLiteral("$randomIP")));
        // No ForcedBytes object restores the source here. The check above is an EXPECT, so this
        // line runs even when it fails.
        TestData::setByteSource(nullptr);
    }
}

TEST(TestData, LuhnAcceptsOnlyWellGroupedValidNumbers)
{
    // In 4000000000000002 the leading 4 is doubled to 8, and 8 + 2 = 10 passes; ending in 3 gives
    // 11 and fails. The twenty digits of repeated 42 add up to 100, so they are refused for length
    // alone. Spaces, tabs, line breaks and hyphens may separate digits, dots may not, and digits
    // of other scripts do not count.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"4000000000000002", true},
        {"4000 0000 0000 0002", true},
        {"4000-0000-0000-0002", true},
        {"4000\t0000\n0000 0002", true},
        {"4111111111111111", true},
        {"4000000000000003", false},
        {"4000.0000.0000.0002", false},
        {"4000 0000 0000 000a2", false},
        {"40000000002", false},
        {"42424242424242424242", false},
        {"000000000000", true},
        {"", false},
        {"٤٠٠٠000000000002", false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(TestData::luhn(QString::fromUtf8(text)), ok) << text;
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(TestData::luhn(TestData::card()));
}

TEST(TestData, TheCatalogueListsThirtyWorkingNames)
{
    const auto& list = TestData::generators();
    // Must stop the test on failure, since the fixed indexes below would otherwise read past the
    // end of a shorter list.
    ASSERT_EQ(list.size(), 30u);
    EXPECT_EQ(list.front().name, "$randomEmail");
    EXPECT_EQ(list[2].en, "Strong password, 16 chars");
    EXPECT_EQ(list[26].en, "Test card number (Luhn)");
    EXPECT_EQ(list.back().name, "$isoTimestamp");
    for (const TestData::Generator& g : list) {
        EXPECT_FALSE(g.en.isEmpty() || g.ru.isEmpty()) << g.name.toStdString();
        // Catalogue names are used as they stand, without arguments, so each must work on its
        // defaults.
        EXPECT_TRUE(TestData::value(g.name)) << g.name.toStdString();
    }
}

} // namespace
