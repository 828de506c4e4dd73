/*
 * Checks the parts of localisation that need no process-wide language: choosing a language,
 * building texts with numbered placeholders, filling them in, and capitalising captions. The
 * functions get their inputs as arguments, so many cases can share one process. The choice and
 * fill tests are tables in which each row stands for a rule, and a changed rule shows up as the
 * row that fails.
 */
#include "localisation/Capitals.h"
#include "localisation/L10n.h"

#include <gtest/gtest.h>

using namespace mirelto;

// A stored code wins if it is one of the supported ones; otherwise the system's languages are
// tried in order, with English last.
TEST(L10nLanguage, ChoiceFromStoredAndSystemLanguages)
{
    struct Case {
        std::optional<QString> stored;
        QStringList preferred;
        QString expected;
    };
    // Ukrainian, Kazakh, Uzbek and Belarusian lead to Russian, and traditional Chinese to zh-Hans.
    // System codes match in any case ("EN-gb"), but a stored one must match exactly: "zh-hans" is
    // passed over and ko-KR decides.
    const std::vector<Case> cases = {
        {QString("ru"), {"en-US", "de-DE"}, "ru"},
        {QString("system"), {"uk-UA", "en-US"}, "ru"},
        {std::nullopt, {"kk"}, "ru"},
        {std::nullopt, {"uz-Latn-UZ"}, "ru"},
        {std::nullopt, {"be"}, "ru"},
        {std::nullopt, {"zh-Hant-TW"}, "zh-Hans"},
        {std::nullopt, {"pt-BR", "fr-CA"}, "fr"},
        {std::nullopt, {"de-DE"}, "en"},
        {std::nullopt, {}, "en"},
        {std::nullopt, {"EN-gb"}, "en"},
        {std::nullopt, {"-", "ja-JP"}, "ja"},
        {QString("de"), {"es-MX"}, "es"},
        {QString("zh-hans"), {"ko-KR"}, "ko"},
        {QString("zh-Hans"), {"en"}, "zh-Hans"},
        {QString(""), {"tr"}, "tr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L10n::chooseLanguage(c.stored, c.preferred), c.expected)
            << "stored " << c.stored.value_or("<none>").toStdString() << ", preferred "
            << c.preferred.join(",").toStdString();
}

// The list order is what the picker shows, so moving an entry is a visible change and not just a
// tidy-up.
TEST(L10nLanguage, TwelveLanguagesInPickerOrder)
{
    QStringList codes;
    for (const auto& l : L10n::languages())
        codes << l.code;
    EXPECT_EQ(codes, QStringList({"en", "ru", "es", "fr", "cs", "tr", "el", "ar", "hi", "zh-Hans", "ja", "ko"}));
    EXPECT_EQ(L10n::languages()[1].name, QString("Русский"));
}

TEST(L10nText, InterpolationNumbersPlaceholdersInOrder)
{
    L10nText t = L10nText::Interpolation()
                     .appendLiteral("Showing the ")
                     .appendInterpolation(20)
                     .appendLiteral(" largest of ")
                     .appendInterpolation(312)
                     .appendLiteral(" files");
    EXPECT_EQ(t.templ, QString("Showing the {1} largest of {2} files"));
    EXPECT_EQ(t.args, QStringList({"20", "312"}));

    // Numbers are written without grouping, and neighbouring placeholders get no separator.
    L10nText n = L10nText::Interpolation().appendInterpolation(-1234567).appendInterpolation(QString("x"));
    EXPECT_EQ(n.templ, QString("{1}{2}"));
    EXPECT_EQ(n.args, QStringList({"-1234567", "x"}));

    EXPECT_EQ(L10nText::of("{1} of {2}", 3, QString("b")).args, QStringList({"3", "b"}));
    EXPECT_TRUE(L10nText("Variables like {{token}} work in every field.").args.isEmpty());
}

// The order matters when an argument looks like a placeholder. In "{1} {2}" with "A" and "{1}",
// {2} is filled first, giving "{1} {1}", and then both become A; going upwards would leave "A
// {1}". Placeholders without an argument stay, and spare arguments are ignored.
TEST(L10nFill, FillsFromTheHighestPlaceholderDown)
{
    struct Case {
        QString text;
        QStringList args;
        QString expected;
    };
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QString("a%1").arg(i);
    const std::vector<Case> cases = {
        {"{2} before {1}", {"one", "two"}, "two before one"},
        {"{1} and {1} again", {"x"}, "x and x again"},
        {"{10}|{1}", ten, "a10|a1"},
        {"{1} {2}", {"A", "{1}"}, "A A"},
        {"{1} {3}", {"a", "b"}, "a {3}"},
        {"only {1}", {"a", "b", "c"}, "only a"},
        {"Variables like {{token}} work", {}, "Variables like {{token}} work"},
        {"{{1}}", {"v"}, "{v}"},
        {"untouched {1}", {}, "untouched {1}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L10n::fill(c.text, c.args), c.expected) << c.text.toStdString();
}

// Greek loses the stress mark but keeps the dialytika: in "προϊόν" the ϊ stays Ϊ while ό becomes a
// plain Ο. Spanish and French capitals keep their accents.
TEST(Capitals, GreekCaptionsDropTheirAccentsOtherLanguagesKeepThem)
{
    struct Case {
        const char* lang;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"el", "Θέμα", "ΘΕΜΑ"},
        {"el", "Χρώμα έμφασης", "ΧΡΩΜΑ ΕΜΦΑΣΗΣ"},
        {"el", "Εικονίδιο εφαρμογής", "ΕΙΚΟΝΙΔΙΟ ΕΦΑΡΜΟΓΗΣ"},
        {"el", "προϊόν", "ΠΡΟΪΟΝ"},
        {"es", "Código", "CÓDIGO"},
        {"fr", "Modifié", "MODIFIÉ"},
        {"ru", "Тема", "ТЕМА"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Capitals::of(QString::fromUtf8(c.text), QString::fromLatin1(c.lang)), QString::fromUtf8(c.expected))
            << c.lang << " " << c.text;
}
