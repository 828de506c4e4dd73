#pragma once

#include "api/RawEnum.h"
#include "json/JSONValue.h"

#include <QRegularExpression>
#include <QString>

namespace mirelto {

// The named checks of one JSON value: formats of text, JSON types,
// non-emptiness and a user's regular expression. Stored by raw value.
enum class ApiValidator {
    email,
    uuid,
    url,
    phone,
    isoDate,
    jwt,
    ip,
    card,
    strongPassword,
    notEmpty,
    string,
    number,
    integer,
    boolean,
    array,
    object,
    null,
    regex,
};

template <>
struct RawValues<ApiValidator> {
    static constexpr std::array names = {"email",  "uuid",   "url",     "phone",   "isoDate",        "jwt",
                                         "ip",     "card",   "strongPassword",    "notEmpty",       "string",
                                         "number", "integer", "boolean", "array",  "object",         "null",
                                         "regex"};
};

// "Email", "UUID", "URL", "JWT" and "null" as they are; the others in the
// interface language.
QString apiValidatorTitle(ApiValidator validator);

// Whether the value passes (nullptr: no value was found, which fails every
// validator). `pattern` is used by regex only. Pure and thread-safe.
bool apiValidatorCheck(ApiValidator validator, const JSONValue* value, const QString& pattern = {});

namespace ApiValidation {

// A user's expression as the validators compile it: PCRE2 with Unicode
// classes, so "\d" and "\w" take every script's digits and letters.
QRegularExpression expression(const QString& pattern);

// The regex validator with an already compiled expression: the subject is a
// string's contents or a number's or boolean's preview; an expression that
// does not compile, or runs past the engine's match limit, gives no.
bool matches(const JSONValue* value, const QRegularExpression& expression);

// The e-mail rule: at most 254 characters and the address pattern.
bool isEmail(const QString& text);
// Exactly the 36-character form: 8-4-4-4-12 hexadecimal digits.
bool isUUID(const QString& text);
// An http or https URL with a host.
bool isWebURL(const QString& text);
// An internet date-time, with or without fractional seconds, or a full date.
bool isIsoDate(const QString& text);

} // namespace ApiValidation
} // namespace mirelto
