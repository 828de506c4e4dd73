// The offline password-strength estimate: length, common and personal words,
// the character pool, runs and the score bands.

#include "service/PasswordStrength.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

TEST(PasswordStrength, EstimatesBitsProblemsAndScore)
{
    // The context holds personal words such as names, and problems are compared in order, not as a
    // set.
    struct Case {
        QString password;
        QStringList context;
        int bits;
        QStringList problems;
        int score;
    };
    // Bits are the length times the base-2 logarithm of the pool, rounded, less what runs take
    // off: 12 digits give 12 x 3.32 = 39.9, so 40. A problem of length, common or personal words
    // holds the score at 1 however many bits there are. Personal words ignore letter case, and
    // "Doe" with three letters is not counted while "Jane" is.
    const std::vector<Case> cases = {
        {"", {}, 0, {"too_short"}, 0},
        // Eleven mixed characters without runs: strong bits, still too short.
        {"k7#Qm2$vR9!", {}, 72, {"too_short"}, 1},
        {"k7#Qm2$vR9!x", {}, 79, {}, 3},
        {"k7HQm2wvR9Ax", {}, 71, {}, 3},
        {"aaaaaaaaaaaa", {}, 12, {"predictable"}, 0},
        {"abcdefghijkl", {}, 21, {"predictable"}, 0},
        {"135792468024", {}, 40, {"predictable"}, 1},
        {"135792468024680", {}, 50, {}, 2},
        {"k7#Qm2$vR9!xP4@z", {}, 105, {}, 4},
        // Runs backwards along the keyboard are not in the table; along it they are.
        {"poiuytrewqlk", {}, 56, {}, 2},
        {"qwertyuiopas", {}, 21, {"predictable"}, 0},
        {"PaSSwoRD", {}, 37, {"too_short", "common"}, 1},
        {"password2024", {}, 54, {"common"}, 1},
        {"2024monkey", {}, 52, {"too_short", "common"}, 1},
        {"p.a.s.s.w.o.r.d!", {}, 94, {"common"}, 1},
        {"amberjanek7#Qm2", {"Jane", "Doe"}, 99, {"personal"}, 1},
        {"amberdoek7#Qm2$x", {"Doe"}, 105, {}, 4},
        {QString::fromUtf8("ключзамокдверь"), {}, 82, {}, 4},
    };
    for (const Case& c : cases) {
        const PasswordStrength s = PasswordStrength::evaluate(c.password, c.context);
        EXPECT_EQ(s.bits, c.bits) << c.password.toStdString();
        EXPECT_EQ(s.problems, c.problems) << c.password.toStdString();
        EXPECT_EQ(s.score, c.score) << c.password.toStdString();
        // No problems is not enough: fifteen digits have none, but their score of 2 keeps them
        // from being acceptable.
        EXPECT_EQ(s.acceptable(), c.problems.isEmpty() && c.score >= 3) << c.password.toStdString();
    }
}

TEST(PasswordStrength, ScoresChangeExactlyAtTheBitBoundaries)
{
    // Both sides of each limit are covered: scores 1, 2, 3 and 4 begin at 36, 50, 64 and 80 bits.
    // The Cyrillic row has a pool of 59, so 12 x 5.88 = 70.6 gives 71.
    const struct {
        const char* password;
        int bits;
        int score;
    } cases[] = {
        {"186789742014", 35, 0},         {"6029453456697", 36, 1},     {"ajqiikoezlfd", 49, 1},
        {"106163935143922", 50, 2},      {"m1kKOOfWG5hF", 63, 2},      {"74708980648148419159", 64, 3},
        {"LPL?3bb&L5KC", 79, 3},         {"WOSOQySQyyVJtx", 80, 4},
        // Twelve lower-case Cyrillic letters without runs: a pool of 26 + 33.
        {"ёжзшлпгфцмыя", 71, 3},
    };
    for (const auto& c : cases) {
        const PasswordStrength s = PasswordStrength::evaluate(QString::fromUtf8(c.password));
        EXPECT_EQ(s.bits, c.bits) << c.password;
        EXPECT_EQ(s.score, c.score) << c.password;
        // These rows have no other problem. In the first table "PaSSwoRD" has 37 bits without this
        // entry, as it is already too short and common.
        EXPECT_EQ(s.problems.contains("predictable"), c.bits < 50) << c.password;
    }
}

TEST(PasswordStrength, AnyTextIsScoredWithoutFailing)
{
    // Cycles through the 90 characters from "!" to "z" until the text holds 65,536 of them.
    QString paste;
    for (int i = 0; paste.size() < 64 * 1024; ++i)
        paste += QChar(u'!' + i % 90);
    const QString zwj = QString::fromUtf8("👩‍👩‍👧‍👦👨‍🚀🏳️‍🌈");
    // The last row has 13 characters including its two NULs; counting that stopped at a NUL would
    // call it too short.
    const struct {
        QString password;
        bool tooShort;
    } cases[] = {
        {paste, false},
        {zwj.repeated(4), false},                                   // 12 families, flags and astronauts
        {zwj.repeated(3), true},                                    // nine of them
        {QString::fromUtf8("é́äôùĩȳçñšżğ"), true},
        {QString::fromUtf8("שלום עולם مرحبا بالعالم"), false},
        {QString(QChar(0)) + QStringLiteral("abc") + QChar(0) + QStringLiteral("defghijk"), false},
    };
    for (const auto& c : cases) {
        // The null string puts an empty context word through the evaluation as well.
        const PasswordStrength s = PasswordStrength::evaluate(c.password, {QStringLiteral("ada"), QString()});
        EXPECT_EQ(s.problems.contains("too_short"), c.tooShort) << c.password.left(20).toStdString();
        EXPECT_GE(s.bits, 0);
        EXPECT_GE(s.score, 0);
        EXPECT_LE(s.score, 4);
    }
}

TEST(PasswordStrength, CountsUserPerceivedCharacters)
{
    // Eleven flags are 22 scalars but eleven characters.
    QString flags;
    // A flag is two scalars outside the basic plane, so it takes four QChars; eleven flags have a
    // size() of 44.
    for (int i = 0; i < 11; ++i)
        flags += QString::fromUtf8("🇩🇪");
    EXPECT_TRUE(PasswordStrength::evaluate(flags).problems.contains("too_short"));
    // The twelfth flag reaches the minimum, which shows that each flag counts as exactly one.
    EXPECT_FALSE(PasswordStrength::evaluate(flags + QString::fromUtf8("🇫🇷")).problems.contains("too_short"));
}

TEST(PasswordStrength, HintFollowsTheFirstRuleThatApplies)
{
    EXPECT_EQ(PasswordStrength::evaluate("").hint(), "At least 12 characters");
    // Twelve characters long, so the length hint does not apply and the common word decides.
    EXPECT_EQ(PasswordStrength::evaluate("password2024").hint(), "This password is too common");
    EXPECT_EQ(PasswordStrength::evaluate("amberjanek7#Qm2", {"jane"}).hint(), "Do not use your name or email");
    // Without any problem the score picks the hint: 2 gives advice here, and the two passwords
    // below reach 3 and 4.
    EXPECT_EQ(PasswordStrength::evaluate("135792468024680").hint(), "Add words, digits or symbols");
    EXPECT_EQ(PasswordStrength::evaluate("k7#Qm2$vR9!x").hint(), "Strong");
    EXPECT_EQ(PasswordStrength::evaluate("k7#Qm2$vR9!xP4@z").hint(), "Very strong");
}

} // namespace
