/*
 * Answers the lookups of the feature areas from hash tables built out of their constant entries. A
 * t function settles the language, sends English and Russian straight to L10n::tr, and otherwise
 * finds the row by the English template and the column by the language's place in the order list.
 * When row, column or text is missing, L10n::tr takes over with the language's general table and,
 * failing that, the English template. Each table is built at its first use and kept for the
 * process.
 */
#include "localisation/FeatureStrings.h"

#include "localisation/L10nStrings.h"

namespace mirelto {

namespace FeatureStrings {

// A null translation becomes an empty string instead of being skipped, so the values after it keep
// their column. If a key occurs twice, the later entry replaces the earlier one.
FeatureTable build(const std::vector<FeatureEntry>& entries)
{
    FeatureTable table;
    table.reserve(qsizetype(entries.size()));
    for (const auto& e : entries) {
        QStringList values;
        for (const char* v : e.values)
            values.append(v ? QString::fromUtf8(v) : QString());
        table.insert(QString::fromUtf8(e.key), values);
    }
    return table;
}

QString lookup(const QString& lang, const FeatureTable& table, const QStringList& order,
               const L10nText& en, const L10nText& ru)
{
    if (lang == u"en" || lang == u"ru")
        return L10n::tr(lang, en, ru);
    auto it = table.constFind(en.templ);
    if (it != table.constEnd()) {
        // The index is -1 for a language outside the list. For "ja" it is 8, so the ninth value of
        // the row is used.
        const qsizetype i = order.indexOf(lang);
        if (i >= 0 && i < it->size() && !it->at(i).isEmpty())
            return L10n::fill(it->at(i), en.args);
    }
    return L10n::tr(lang, en, ru);
}

} // namespace FeatureStrings

// The language order of every feature table is that of the language tables.
const QStringList& BackendStrings::order() { return L10nStrings::tableLanguages(); }
const QStringList& PushStrings::order() { return L10nStrings::tableLanguages(); }
const QStringList& ModelStrings::order() { return L10nStrings::tableLanguages(); }

// Function-local statics give the thread-safe one-time build.
const FeatureTable& BackendStrings::table()
{
    static const FeatureTable t = FeatureStrings::build(entries());
    return t;
}
const FeatureTable& WebStrings::table()
{
    static const FeatureTable t = FeatureStrings::build(entries());
    return t;
}
const FeatureTable& PushStrings::table()
{
    static const FeatureTable t = FeatureStrings::build(entries());
    return t;
}
const FeatureTable& ModelStrings::table()
{
    static const FeatureTable t = FeatureStrings::build(entries());
    return t;
}

namespace {
// English and Russian never build a feature table.
template <typename TableFn>
QString featureLookup(TableFn table, const QStringList& order, const L10nText& en, const L10nText& ru)
{
    const QString lang = L10n::lang();
    if (lang == u"en" || lang == u"ru")
        return L10n::tr(en, ru);
    // The table comes in as a function and is called only here, because the call itself triggers
    // the build.
    return FeatureStrings::lookup(lang, table(), order, en, ru);
}
} // namespace

QString BL::t(const L10nText& en, const L10nText& ru)
{
    return featureLookup(BackendStrings::table, BackendStrings::order(), en, ru);
}
QString BL::t(const QString& lang, const L10nText& en, const L10nText& ru)
{
    // lookup makes the same check, but its table() argument would be built before it could run.
    if (lang == u"en" || lang == u"ru")
        return L10n::tr(lang, en, ru);
    return FeatureStrings::lookup(lang, BackendStrings::table(), BackendStrings::order(), en, ru);
}
QString WL::t(const L10nText& en, const L10nText& ru)
{
    return featureLookup(WebStrings::table, BackendStrings::order(), en, ru);
}
QString PL::t(const L10nText& en, const L10nText& ru)
{
    return featureLookup(PushStrings::table, PushStrings::order(), en, ru);
}
QString ML::t(const L10nText& en, const L10nText& ru)
{
    return featureLookup(ModelStrings::table, ModelStrings::order(), en, ru);
}

} // namespace mirelto
