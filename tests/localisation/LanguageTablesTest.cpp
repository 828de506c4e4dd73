/*
 * Checks the translation tables in their two shapes: one JSON object per language, read with
 * simdjson into a sorted map, and lists of FeatureEntry that hold a value per table language. In
 * both shapes the key is the source text itself, so a translation is compared with its own key by
 * the same marker check. The tests that walk whole tables find missing, repeated or damaged rows.
 * The tests with fixed strings pin the wording and the order of the arguments in a few rows.
 */
#include "localisation/FeatureStrings.h"
#include "localisation/L10nStrings.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <simdjson.h>

#include <map>

using namespace mirelto;

namespace {

// Reports failure through ok, not through the map: a value that is not a string sets it to false
// but still returns the rows read up to then. Look at ok before trusting the result. A key that
// occurs twice keeps its last value.
std::map<QString, QString> parse(const QByteArray& json, bool* ok)
{
    std::map<QString, QString> out;
    simdjson::dom::parser parser;
    simdjson::padded_string padded(json.constData(), size_t(json.size()));
    simdjson::dom::element root;
    *ok = parser.parse(padded).get(root) == simdjson::SUCCESS && root.is_object();
    if (!*ok)
        return out;
    for (auto field : simdjson::dom::object(root)) {
        std::string_view v;
        if (field.value.get_string().get(v) != simdjson::SUCCESS) {
            *ok = false;
            return out;
        }
        // The text is copied into QStrings because the views point into memory of the parser,
        // which ends with this function.
        out[QString::fromUtf8(field.key.data(), qsizetype(field.key.size()))] =
            QString::fromUtf8(v.data(), qsizetype(v.size()));
    }
    return out;
}

QStringList sortedMatches(const QString& text, const QRegularExpression& re)
{
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    // Sorting lets a translation reorder its markers while repeats still count: "{2} 件中 {1} 件成功"
    // and "{1} of {2} passed" both give {1}, {2}.
    found.sort();
    return found;
}

// The parts of a template that every translation must carry over unchanged.
void expectSameMarkers(const QString& key, const QString& value, const std::string& where)
{
    // The look-behind and look-ahead turn down a brace on either side, so {1} matches but the
    // inside of {{1}} does not.
    static const QRegularExpression placeholder(R"((?<!\{)\{\d+\}(?!\}))");
    // Captures the name between the braces too, so a translated {{token}} fails as surely as a
    // lost one.
    static const QRegularExpression braces(R"(\{\{[^{}]*\}\})");
    SCOPED_TRACE(where + ": " + key.toStdString());
    EXPECT_FALSE(value.isEmpty());
    EXPECT_EQ(sortedMatches(value, placeholder), sortedMatches(key, placeholder)) << value.toStdString();
    EXPECT_EQ(sortedMatches(value, braces), sortedMatches(key, braces)) << value.toStdString();
    // Only the number of marks is compared, so bold or code may move within the sentence.
    EXPECT_EQ(value.count(QStringLiteral("**")), key.count(QStringLiteral("**"))) << value.toStdString();
    EXPECT_EQ(value.count(QLatin1Char('`')), key.count(QLatin1Char('`'))) << value.toStdString();
    // A key such as " copy" starts with a space that its translation must keep. One space or
    // several count the same here.
    EXPECT_EQ(value.startsWith(QLatin1Char(' ')), key.startsWith(QLatin1Char(' '))) << value.toStdString();
    EXPECT_EQ(value.endsWith(QLatin1Char(' ')), key.endsWith(QLatin1Char(' '))) << value.toStdString();
}

} // namespace

TEST(LanguageTables, JsonIsGivenOnlyForTheTenTableLanguages)
{
    for (const QString& code : L10nStrings::tableLanguages())
        EXPECT_TRUE(L10nStrings::json(code).has_value()) << code.toStdString();
    // Codes are matched exactly: "es" has a table, "ES" has none.
    for (const char* code : {"zh-hans", "zh", "en", "ru", "", "ES", "de"})
        EXPECT_FALSE(L10nStrings::json(code).has_value()) << code;
}

TEST(LanguageTables, AllTablesParseShareOneKeySetAndKeepMarkers)
{
    std::map<QString, QString> first;
    for (const QString& code : L10nStrings::tableLanguages()) {
        bool ok = false;
        const auto table = parse(*L10nStrings::json(code), &ok);
        ASSERT_TRUE(ok) << code.toStdString() << " does not parse as an object of strings";
        ASSERT_FALSE(table.empty());
        // Empty tables have been ruled out above, so this holds in the first round only, and every
        // later table is measured against that first one.
        if (first.empty())
            first = table;
        // std::map hands out its keys in sorted order, so the order of rows in the JSON makes no
        // difference to this comparison.
        std::vector<QString> keys, firstKeys;
        for (const auto& kv : table)
            keys.push_back(kv.first);
        for (const auto& kv : first)
            firstKeys.push_back(kv.first);
        EXPECT_EQ(keys, firstKeys) << code.toStdString() << " has another key set";
        for (const auto& [key, value] : table)
            expectSameMarkers(key, value, code.toStdString());
    }
}

TEST(LanguageTables, FixedRows)
{
    bool ok = false;
    const auto es = parse(*L10nStrings::json("es"), &ok);
    const auto ja = parse(*L10nStrings::json("ja"), &ok);
    EXPECT_EQ(es.at("{1} of {2} passed"), QString("{1} de {2} superados"));
    // Japanese names the total first, which works because placeholders are numbered and not filled
    // by position.
    EXPECT_EQ(ja.at("{1} of {2} passed"), QString("{2} 件中 {1} 件成功"));
    EXPECT_EQ(es.at("Showing the {1} largest of {2} files"), QString("Se muestran los {1} más grandes de {2} archivos"));
    EXPECT_EQ(ja.at(" copy"), QString(" のコピー"));
    EXPECT_EQ(es.at("Applies after MirelTo restarts"), QString("Se aplica al reiniciar MirelTo"));
    EXPECT_EQ(ja.at("Variables like {{token}} work in every field."), QString("{{token}} のような変数はすべての欄で使えます。"));
}

TEST(FeatureTables, EveryKeyHasTenTranslationsThatKeepItsMarkers)
{
    // Which keys they hold is checked against the call sites by scripts/l10n-keys.py.
    struct Table {
        const char* name;
        const std::vector<FeatureEntry>& entries;
    };
    const Table tables[] = {
        {"BackendStrings", BackendStrings::entries()},
        {"WebStrings", WebStrings::entries()},
        {"PushStrings", PushStrings::entries()},
        {"ModelStrings", ModelStrings::entries()},
    };
    for (const auto& t : tables) {
        // An empty list would otherwise pass, as the loop below would have nothing to check.
        EXPECT_FALSE(t.entries.empty()) << t.name;
        // Starts afresh for each table, so two tables may share a key but one table may not repeat
        // it.
        QSet<QString> seen;
        for (const auto& e : t.entries) {
            const QString key = QString::fromUtf8(e.key);
            EXPECT_FALSE(seen.contains(key)) << t.name << " repeats " << e.key;
            seen.insert(key);
            // Values carry no language code: values[i] belongs to tableLanguages()[i], so a change
            // in the order of either one puts translations under the wrong language.
            for (size_t i = 0; i < e.values.size(); ++i)
                expectSameMarkers(key, QString::fromUtf8(e.values[i]),
                                  std::string(t.name) + "[" + L10nStrings::tableLanguages()[qsizetype(i)].toStdString() + "]");
        }
    }
}

TEST(FeatureTables, FixedEntriesAndLookupInAGivenLanguage)
{
    const L10nText good = L10nText::of("Good up to {1}, poor above {2}", QString("2.5 s"), QString("4 s"));
    const L10nText goodRu = L10nText::of("Хорошо до {1}, плохо выше {2}", QString("2.5 s"), QString("4 s"));
    EXPECT_EQ(FeatureStrings::lookup("ja", WebStrings::table(), BackendStrings::order(), good, goodRu),
              QString("2.5 s までは良好、4 s を超えると不良"));

    const L10nText every = L10nText::of("At minute {1} every {2} hours", 5, 3);
    const L10nText everyRu = L10nText::of("В минуту {1} каждые {2} часа", 5, 3);
    EXPECT_EQ(FeatureStrings::lookup("es", BackendStrings::table(), BackendStrings::order(), every, everyRu),
              QString("En el minuto 5 cada 3 horas"));
    // The same arguments, 5 and 3, come out in reverse because the Japanese row puts {2} before
    // {1}.
    EXPECT_EQ(FeatureStrings::lookup("ja", BackendStrings::table(), BackendStrings::order(), every, everyRu),
              QString("3 時間ごとの 5 分"));
    EXPECT_EQ(FeatureStrings::lookup("fr", ModelStrings::table(), ModelStrings::order(), "Style", "Стиль"),
              QString("Style"));
}
