/*
 * Turns stored settings strings into enum values the generator can use, putting a default in place
 * of text it cannot match. options() joins the steps: it resolves the language, checks the style
 * against that language and passes the root name and the flag through unchanged. fileName() and
 * the title() overloads start from values already resolved.
 */
#include "utilities/models/ModelsChoice.h"

#include "utilities/models/Naming.h"

namespace mirelto {

ModelLanguage ModelsChoice::language(const QString& raw)
{
    return ModelLanguages::fromRawValue(raw).value_or(ModelLanguage::kotlin);
}

ModelStyle ModelsChoice::style(ModelLanguage language, const QString& styleRaw)
{
    const QList<ModelStyle> styles = ModelLanguages::styles(language);
    // Two cases end in the fallback below: text that names no style, and a known style that is not
    // in this language's list.
    const auto stored = ModelStyles::fromRawValue(styleRaw);
    if (stored && styles.contains(*stored))
        return *stored;
    // first() needs a non-empty list, so ModelLanguages::styles() must give at least one style for
    // each language.
    return styles.first();
}

ModelGenerator::Options ModelsChoice::options(const QString& languageRaw, const QString& styleRaw,
                                              const QString& rootName, bool allOptional)
{
    ModelGenerator::Options o;
    o.language = language(languageRaw);
    // Reads o.language, so the language has to be resolved before this line.
    o.style = style(o.language, styleRaw);
    o.rootName = rootName;
    o.allOptional = allOptional;
    return o;
}

QString ModelsChoice::fileName(ModelLanguage language, const QString& rootName)
{
    QString name = Naming::typeName(rootName.isEmpty() ? QStringLiteral("Root") : rootName);
    switch (language) {
    case ModelLanguage::kotlin:
        return name + QStringLiteral(".kt");
    case ModelLanguage::swift:
        return name + QStringLiteral(".swift");
    case ModelLanguage::java:
        return name + QStringLiteral(".java");
    case ModelLanguage::typescript:
        // Lowers only the first code point: "user_profile" becomes "UserProfile", then
        // "userProfile.ts". A code point above U+FFFF takes two code units in the string, so mid()
        // has to skip both.
        if (!name.isEmpty()) {
            const char32_t first = QStringView(name).toUcs4().value(0);
            const qsizetype width = QChar::requiresSurrogates(first) ? 2 : 1;
            name = QString::fromUcs4(&first, 1).toLower() + name.mid(width);
        }
        return name + QStringLiteral(".ts");
    }
    return name;
}

QString ModelsChoice::title(ModelLanguage language)
{
    switch (language) {
    case ModelLanguage::kotlin:
        return QStringLiteral("Kotlin");
    case ModelLanguage::swift:
        return QStringLiteral("Swift");
    case ModelLanguage::java:
        return QStringLiteral("Java");
    case ModelLanguage::typescript:
        return QStringLiteral("TypeScript");
    }
    return {};
}

QString ModelsChoice::title(ModelStyle style)
{
    switch (style) {
    case ModelStyle::kotlinx:
        return QStringLiteral("kotlinx.serialization");
    case ModelStyle::gson:
        return QStringLiteral("Gson");
    case ModelStyle::codable:
        return QStringLiteral("Codable");
    case ModelStyle::pojo:
        return QStringLiteral("POJO");
    case ModelStyle::record:
        return QStringLiteral("record");
    case ModelStyle::interface:
        return QStringLiteral("interface");
    case ModelStyle::typeAlias:
        return QStringLiteral("type");
    }
    return {};
}

} // namespace mirelto
