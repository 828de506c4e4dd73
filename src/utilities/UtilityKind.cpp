/*
 * Ties each tool to its stored text, its title and its icon, and remembers which tool was picked.
 * rawValue() is the one table of stored texts: choose() writes its result under storedKey, and
 * current() reads it back through fromRawValue(), which searches the same table. Nothing is cached
 * here, so each current() call asks the Defaults object again.
 */
#include "utilities/UtilityKind.h"

#include "localisation/FeatureStrings.h"
#include "platform/Defaults.h"
#include "ui/Symbols.h"
#include "service/Telemetry.h"

namespace mirelto::UtilityKinds {

// These texts are kept in the settings and sent in events, so changing one makes a stored choice
// unreadable, and current() then falls back to the JWT decoder.
QString rawValue(UtilityKind kind)
{
    switch (kind) {
    case UtilityKind::jwt:
        return QStringLiteral("jwt");
    case UtilityKind::base64:
        return QStringLiteral("base64");
    case UtilityKind::url:
        return QStringLiteral("url");
    case UtilityKind::json:
        return QStringLiteral("json");
    case UtilityKind::timestamp:
        return QStringLiteral("timestamp");
    case UtilityKind::uuid:
        return QStringLiteral("uuid");
    case UtilityKind::hash:
        return QStringLiteral("hash");
    case UtilityKind::regex:
        return QStringLiteral("regex");
    case UtilityKind::cron:
        return QStringLiteral("cron");
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new tool has no branch.
    return {};
}

std::optional<UtilityKind> fromRawValue(const QString& raw)
{
    // Going through rawValue() keeps the two directions in step, but a tool left out of allCases
    // could never be read back.
    for (UtilityKind k : allCases) {
        if (rawValue(k) == raw)
            return k;
    }
    return std::nullopt;
}

QString title(UtilityKind kind)
{
    switch (kind) {
    case UtilityKind::jwt:
        return BL::t("JWT decoder", "Декодер JWT");
    case UtilityKind::base64:
        return QStringLiteral("Base64");
    case UtilityKind::url:
        return BL::t("URL encode", "URL-кодирование");
    case UtilityKind::json:
        return BL::t("JSON format and diff", "JSON: формат и сравнение");
    case UtilityKind::timestamp:
        return BL::t("Unix timestamp", "Unix-время");
    case UtilityKind::uuid:
        return BL::t("UUID generator", "Генератор UUID");
    case UtilityKind::hash:
        return BL::t("Hashes and HMAC", "Хеши и HMAC");
    case UtilityKind::regex:
        return BL::t("Regex tester", "Проверка regex");
    case UtilityKind::cron:
        return BL::t("Cron explainer", "Расшифровка cron");
    }
    return {};
}

QString icon(UtilityKind kind)
{
    switch (kind) {
    case UtilityKind::jwt:
        return Symbols::name("key.horizontal");
    case UtilityKind::base64:
        return Symbols::name("textformat.abc");
    case UtilityKind::url:
        return Symbols::name("link");
    case UtilityKind::json:
        return Symbols::name("curlybraces");
    case UtilityKind::timestamp:
        return Symbols::name("clock");
    case UtilityKind::uuid:
        return Symbols::name("number");
    case UtilityKind::hash:
        return Symbols::name("number.square");
    case UtilityKind::regex:
        return Symbols::name("text.magnifyingglass");
    case UtilityKind::cron:
        return Symbols::name("calendar.badge.clock");
    }
    return {};
}

UtilityKind current(const Defaults& defaults)
{
    return fromRawValue(defaults.string(storedKey).value_or(QString())).value_or(UtilityKind::jwt);
}

void choose(UtilityKind kind, Defaults& defaults, Telemetry& telemetry)
{
    // The same key names both the setting and the event, so renaming it would lose stored choices
    // and change the event name too.
    defaults.setString(storedKey, rawValue(kind));
    telemetry.track(storedKey, JSONValue::object({{QStringLiteral("tool"), rawValue(kind)}}));
}

} // namespace mirelto::UtilityKinds
