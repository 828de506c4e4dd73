/*
 * Settles the interface language and translates texts by their English template. The first call of
 * lang() takes the stored setting or the system's preferences and fixes the answer for the
 * process. tr uses its own arguments for English and Russian; for another language it swaps the
 * English template for the table's entry, if there is one, and then fills the numbered
 * placeholders. The interface language's table is parsed once, and those of other languages are
 * kept in a map behind a mutex.
 */
#include "localisation/L10n.h"

#include "localisation/L10nStrings.h"
#include "platform/Defaults.h"
#include "json/JSONValue.h"

#include <QHash>
#include <QLocale>


#include <mutex>

namespace mirelto {

// The value is added first, so the size is already its 1-based number: the third value writes
// "{3}".
L10nText::Interpolation& L10nText::Interpolation::appendInterpolation(const QString& value)
{
    args_.append(value);
    templ_ += QLatin1Char('{') + QString::number(args_.size()) + QLatin1Char('}');
    return *this;
}

L10nText::Interpolation& L10nText::Interpolation::appendInterpolation(double value)
{
    return appendInterpolation(L10nText::text(value));
}

// Gives the shortest digits that read back as the same double: 0.1 becomes "0.1" and 2.0 becomes
// "2".
QString L10nText::text(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

namespace L10n {

namespace {

// The language and its table need separate flags, because loading the table calls lang() from
// inside its own call_once. Both are written once and then read without a lock, while others keeps
// growing and needs its mutex.
struct State {
    std::once_flag langOnce;
    QString lang;
    std::once_flag tableOnce;
    QHash<QString, QString> table;
    // Tables of languages other than the interface language, read on demand.
    std::mutex othersLock;
    QHash<QString, QHash<QString, QString>> others;
};

State& state()
{
    static State s;
    return s;
}

QHash<QString, QString> parseTable(const QByteArray& json)
{
    QHash<QString, QString> table;
    const JSONParseResult parsed = JSONValue::parseUtf8(json);
    // An empty table is a valid result: each lookup in it misses and the text stays English.
    if (!parsed || !parsed.value->isObject())
        return {};
    for (const auto& [key, value] : parsed.value->toObject()) {
        if (!value.isString())
            return {}; // one non-string value spoils the whole table
        table.insert(key, value.toString());
    }
    return table;
}

const QHash<QString, QString>& table()
{
    State& s = state();
    std::call_once(s.tableOnce, [&] {
        if (auto json = L10nStrings::json(lang()))
            s.table = parseTable(*json);
    });
    return s.table;
}

} // namespace

const std::vector<L10nLanguage>& languages()
{
    // After "en" and "ru" come the codes of L10nStrings::tableLanguages(), spelled alike. A code
    // without a table could be chosen but would show English.
    static const std::vector<L10nLanguage> list = {
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("cs"), QStringLiteral("Čeština")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("el"), QStringLiteral("Ελληνικά")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी")},
        {QStringLiteral("zh-Hans"), QStringLiteral("简体中文")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
    };
    return list;
}

bool isLanguage(const QString& code)
{
    for (const auto& l : languages())
        if (l.code == code)
            return true;
    return false;
}

QString systemLanguage(const QStringList& preferred)
{
    for (const QString& entry : preferred) {
        // Only the first piece counts, in lower case: "FR-ca" gives "fr", and "zh-TW" gives "zh",
        // which needs its own case below because the listed code is "zh-Hans".
        const QStringList pieces = entry.toLower().split(QLatin1Char('-'), Qt::SkipEmptyParts);
        const QString first = pieces.isEmpty() ? QString() : pieces.first();
        if (first == u"ru" || first == u"uz" || first == u"kk" || first == u"be" || first == u"uk")
            return QStringLiteral("ru");
        if (first == u"zh")
            return QStringLiteral("zh-Hans");
        if (isLanguage(first))
            return first;
    }
    return QStringLiteral("en");
}

QString systemLanguage()
{
    return systemLanguage(QLocale::system().uiLanguages());
}

Qt::LayoutDirection layoutDirection(const QString& code)
{
    return code == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
}

QString chooseLanguage(const std::optional<QString>& stored, const QStringList& preferred)
{
    const QString value = stored.value_or(QStringLiteral("system"));
    // "system" is not a language code, so it falls through to the system's preferences, as does an
    // unknown stored value.
    if (isLanguage(value))
        return value;
    return systemLanguage(preferred);
}

QString lang()
{
    State& s = state();
    std::call_once(s.langOnce, [&] {
        s.lang = chooseLanguage(Defaults::standard().string(QStringLiteral("appearance.language")),
                                QLocale::system().uiLanguages());
    });
    return s.lang;
}

void setLanguageForTesting(const QString& code)
{
    State& s = state();
    // Has no effect once lang() has run, since both share the flag.
    std::call_once(s.langOnce, [&] { s.lang = code; });
}

QString fill(QString text, const QStringList& args)
{
    // Highest first, so "{1}" never matches the start of "{10}".
    for (qsizetype i = args.size(); i >= 1; --i)
        text.replace(QLatin1Char('{') + QString::number(i) + QLatin1Char('}'), args[i - 1]);
    return text;
}

QString tr(const L10nText& en, const L10nText& ru)
{
    return tr(lang(), en, ru);
}

QString tr(const QString& code, const L10nText& en, const L10nText& ru)
{
    if (code == u"en")
        return fill(en.templ, en.args);
    if (code == u"ru")
        return fill(ru.templ, ru.args);
    QString found = en.templ;
    if (code == lang()) {
        const auto& t = table();
        auto it = t.constFind(en.templ);
        if (it != t.constEnd())
            found = *it;
    } else {
        State& s = state();
        std::lock_guard guard(s.othersLock);
        auto t = s.others.find(code);
        // A language without a table is stored as an empty one, so its resource is not looked for
        // again.
        if (t == s.others.end()) {
            const auto json = L10nStrings::json(code);
            t = s.others.insert(code, json ? parseTable(*json) : QHash<QString, QString>());
        }
        auto it = t->constFind(en.templ);
        if (it != t->constEnd())
            found = *it;
    }
    // Translations take the English arguments, so their placeholders follow the English numbering
    // but may stand in another order.
    return fill(found, en.args);
}

} // namespace L10n

} // namespace mirelto
