// The interface language is fixed once per process, so each test here runs
// in a process of its own (CTest starts one per test) and fixes it first.
#include "localisation/FeatureStrings.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {
// The same arguments in the same order for both languages, so a test can pass the pair wherever
// the choice of arguments does not matter.
const L10nText passedEn = L10nText::of("{1} of {2} passed", 3, 4);
const L10nText passedRu = L10nText::of("Пройдено {1} из {2}", 3, 4);
} // namespace

// The first lang() call fixes the language, so the later write of "es" changes nothing in this
// process. The Japanese text also puts {2} before {1}: the arguments 3 and 4 come out as 4, then
// 3.
TEST(L10nLookup, StoredLanguageIsReadOnceFromDefaults)
{
    Defaults::standard().setString("appearance.language", "ja");
    EXPECT_EQ(L10n::lang(), QString("ja"));
    Defaults::standard().setString("appearance.language", "es");
    EXPECT_EQ(L10n::lang(), QString("ja")) << "a new choice applies at the next start";
    EXPECT_EQ(L10n::tr(passedEn, passedRu), QString("4 件中 3 件成功"));
}

TEST(L10nLookup, RussianComesFromTheCallSite)
{
    L10n::setLanguageForTesting("ru");
    EXPECT_EQ(L10n::tr(passedEn, passedRu), QString("Пройдено 3 из 4"));
    EXPECT_EQ(BL::t("Saved", "Сохранено"), QString("Сохранено"));
    EXPECT_EQ(WL::t(L10nText::of("Good up to {1}, poor above {2}", 1, 2), L10nText::of("Хорошо до {1}, плохо выше {2}", 1, 2)),
              QString("Хорошо до 1, плохо выше 2"));
}

// The Russian text numbers its arguments the other way round. Filling the English template with
// them would give "4 of 3 passed", so the result shows whose arguments were used.
TEST(L10nLookup, EnglishUsesTheEnglishArguments)
{
    L10n::setLanguageForTesting("en");
    const L10nText ru = L10nText::of("Пройдено {2} из {1}", 4, 3);
    EXPECT_EQ(L10n::tr(passedEn, ru), QString("3 of 4 passed"));
}

// The arguments differ, 7 and 8, to show that the fallback takes the English template together
// with its own values.
TEST(L10nLookup, MissingKeyFallsBackToEnglishWithEnglishArguments)
{
    L10n::setLanguageForTesting("es");
    const L10nText en = L10nText::of("Nothing like {1} in the table", 7);
    const L10nText ru = L10nText::of("Ничего похожего на {1}", 8);
    EXPECT_EQ(L10n::tr(en, ru), QString("Nothing like 7 in the table"));
    EXPECT_EQ(L10n::tr(passedEn, passedRu), QString("3 de 4 superados"));
    EXPECT_EQ(L10n::tr(" copy", " копия"), QString(" copia"));
    // Not in the backend table: falls through to the language table.
    EXPECT_EQ(BL::t(passedEn, passedRu), QString("3 de 4 superados"));
    EXPECT_EQ(BL::t("Not a backend key", "Нет такого"), QString("Not a backend key"));
}

// The language passed first decides, although "es" is set for the interface. An unknown code such
// as "xx" gives English.
TEST(L10nLookup, AGivenLanguageIsIndependentOfTheInterfaceLanguage)
{
    L10n::setLanguageForTesting("es");
    EXPECT_EQ(L10n::tr("ru", passedEn, passedRu), QString("Пройдено 3 из 4"));
    EXPECT_EQ(L10n::tr("en", passedEn, passedRu), QString("3 of 4 passed"));
    EXPECT_EQ(L10n::tr("ja", passedEn, passedRu), QString("4 件中 3 件成功"));
    EXPECT_EQ(L10n::tr("es", passedEn, passedRu), QString("3 de 4 superados"));
    EXPECT_EQ(L10n::tr("xx", passedEn, passedRu), QString("3 of 4 passed"));
    EXPECT_EQ(BL::t("ru", "Saved", "Сохранено"), QString("Сохранено"));
    // The Japanese row turns the order round: 5 is {1} and 3 is {2}, yet the 3 is printed first.
    EXPECT_EQ(BL::t("ja", L10nText::of("At minute {1} every {2} hours", 5, 3), L10nText::of("x {1} {2}", 5, 3)),
              QString("3 時間ごとの 5 分"));
    EXPECT_EQ(BL::t("ja", passedEn, passedRu), QString("4 件中 3 件成功"));
}
