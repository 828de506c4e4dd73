/*
 * Converts the small records of an API request (pairs, authentication, checks and captures) to
 * JSON and back, and supplies their ids, display titles and hashes. Each toJSON writes the members
 * that its fromJSON reads, so a key is added or renamed in both or its value is lost on the next
 * load. Reading is lenient: a value that is not an object gives none, and the members are read
 * with a fallback passed at the call. Those fallbacks repeat the defaults in the struct
 * declarations and have to be changed together with them.
 */
#include "api/ApiRecords.h"

#include "api/ApiJSON.h"
#include "localisation/L10n.h"

namespace mirelto {

using ApiJSON::field;

ApiPair ApiPair::make(QString key, QString value, bool enabled, bool file)
{
    // Fills the struct by position, so this order must follow the declaration: id, key, value,
    // enabled, file. Swapped neighbours of the same type, such as key and value, would still
    // compile.
    return ApiPair {newRecordId(), std::move(key), std::move(value), enabled, file};
}

JSONValue ApiPair::toJSON() const
{
    return JSONValue::object({{QStringLiteral("id"), id},
                              {QStringLiteral("key"), key},
                              {QStringLiteral("value"), value},
                              {QStringLiteral("enabled"), enabled},
                              {QStringLiteral("file"), file}});
}

std::optional<ApiPair> ApiPair::fromJSON(const JSONValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const JSONObject& o = value.toObject();
    ApiPair p;
    p.id = ApiJSON::idField(o);
    p.key = field(o, u"key", QString());
    p.value = field(o, u"value", QString());
    // A row without "enabled" is on, so {"key":"a","value":"1"} loads as an active row that is not
    // a file.
    p.enabled = field(o, u"enabled", true);
    p.file = field(o, u"file", false);
    return p;
}

JSONValue ApiAuth::toJSON() const
{
    // Members of the kinds not chosen are written too, so a username typed for basic survives a
    // save made while bearer is selected. The token, password and key value go in as they are,
    // which makes the result as sensitive as the record.
    return JSONValue::object({{QStringLiteral("kind"), rawValue(kind)},
                              {QStringLiteral("token"), token},
                              {QStringLiteral("username"), username},
                              {QStringLiteral("password"), password},
                              {QStringLiteral("keyName"), keyName},
                              {QStringLiteral("keyValue"), keyValue},
                              {QStringLiteral("inQuery"), inQuery}});
}

std::optional<ApiAuth> ApiAuth::fromJSON(const JSONValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const JSONObject& o = value.toObject();
    ApiAuth a;
    a.kind = field(o, u"kind", ApiAuthKind::none);
    a.token = field(o, u"token", QString());
    a.username = field(o, u"username", QString());
    a.password = field(o, u"password", QString());
    // Repeats the struct's default for keyName. If the two differed, an object without this member
    // would load as something other than a new ApiAuth.
    a.keyName = field(o, u"keyName", QStringLiteral("X-API-Key"));
    a.keyValue = field(o, u"keyValue", QString());
    a.inQuery = field(o, u"inQuery", false);
    return a;
}

QString apiBodyKindTitle(ApiBodyKind kind)
{
    // There is no default case, so a compiler can warn when a new kind has no title. The empty
    // string after the switch is reached only by a value outside the enumerators.
    switch (kind) {
    case ApiBodyKind::none:
        return L10n::tr("None", "Нет");
    case ApiBodyKind::json:
        return QStringLiteral("JSON");
    case ApiBodyKind::text:
        return L10n::tr("Text", "Текст");
    case ApiBodyKind::xml:
        return QStringLiteral("XML");
    case ApiBodyKind::form:
        return QStringLiteral("x-www-form-urlencoded");
    case ApiBodyKind::multipart:
        return QStringLiteral("form-data");
    }
    return {};
}

QString apiCheckKindTitle(ApiCheckKind kind)
{
    switch (kind) {
    case ApiCheckKind::status:
        return L10n::tr("Status", "Статус");
    case ApiCheckKind::time:
        // The title carries the comparison itself, since a time check is a limit in milliseconds.
        return L10n::tr("Time, ms <", "Время, мс <");
    case ApiCheckKind::header:
        return L10n::tr("Header", "Заголовок");
    case ApiCheckKind::json:
        return QStringLiteral("JSON");
    case ApiCheckKind::body:
        return L10n::tr("Body", "Тело");
    case ApiCheckKind::validate:
        return L10n::tr("Format", "Формат");
    case ApiCheckKind::schema:
        return QStringLiteral("JSON Schema");
    }
    return {};
}

bool apiCheckKindNeedsPath(ApiCheckKind kind)
{
    // A new kind counts as having no path until it is listed here.
    return kind == ApiCheckKind::header || kind == ApiCheckKind::json || kind == ApiCheckKind::validate;
}

ApiCheck ApiCheck::make()
{
    // Apart from the id, the struct's defaults stand: an enabled check that the status equals an
    // empty value.
    ApiCheck c;
    c.id = newRecordId();
    return c;
}

JSONValue ApiCheck::toJSON() const
{
    return JSONValue::object({{QStringLiteral("id"), id},
                              {QStringLiteral("enabled"), enabled},
                              {QStringLiteral("kind"), rawValue(kind)},
                              {QStringLiteral("path"), path},
                              {QStringLiteral("op"), rawValue(op)},
                              {QStringLiteral("value"), value}});
}

std::optional<ApiCheck> ApiCheck::fromJSON(const JSONValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const JSONObject& o = value.toObject();
    ApiCheck c;
    c.id = ApiJSON::idField(o);
    c.enabled = field(o, u"enabled", true);
    c.kind = field(o, u"kind", ApiCheckKind::status);
    c.path = field(o, u"path", QString());
    c.op = field(o, u"op", CheckOp::equals);
    c.value = field(o, u"value", QString());
    return c;
}

ApiCapture ApiCapture::make()
{
    ApiCapture c;
    c.id = newRecordId();
    return c;
}

JSONValue ApiCapture::toJSON() const
{
    return JSONValue::object({{QStringLiteral("id"), id},
                              {QStringLiteral("enabled"), enabled},
                              {QStringLiteral("variable"), variable},
                              {QStringLiteral("path"), path},
                              {QStringLiteral("fromHeader"), fromHeader}});
}

std::optional<ApiCapture> ApiCapture::fromJSON(const JSONValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const JSONObject& o = value.toObject();
    ApiCapture c;
    c.id = ApiJSON::idField(o);
    c.enabled = field(o, u"enabled", true);
    c.variable = field(o, u"variable", QString());
    c.path = field(o, u"path", QString());
    c.fromHeader = field(o, u"fromHeader", false);
    return c;
}

bool isCredentialHeader(QStringView name)
{
    const QStringView n = name.trimmed();
    // The whole name has to match after trimming: " cookie " does, "Cookie2" does not.
    return n.compare(u"Authorization", Qt::CaseInsensitive) == 0
        || n.compare(u"Proxy-Authorization", Qt::CaseInsensitive) == 0 || n.compare(u"Cookie", Qt::CaseInsensitive) == 0;
}

// Takes in every field that the defaulted operator== compares, so equal rows hash alike. The id is
// one of them: two rows with the same key and value but different ids are different rows.
size_t qHash(const ApiPair& p, size_t seed) { return qHashMulti(seed, p.id, p.key, p.value, p.enabled, p.file); }

size_t qHash(const ApiAuth& a, size_t seed)
{
    return qHashMulti(seed, int(a.kind), a.token, a.username, a.password, a.keyName, a.keyValue, a.inQuery);
}

size_t qHash(const ApiCheck& c, size_t seed)
{
    return qHashMulti(seed, c.id, c.enabled, int(c.kind), c.path, int(c.op), c.value);
}

size_t qHash(const ApiCapture& c, size_t seed)
{
    return qHashMulti(seed, c.id, c.enabled, c.variable, c.path, c.fromHeader);
}

} // namespace mirelto
