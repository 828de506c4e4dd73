/*
 * Decides whether one JSON value passes a named check and gives each check its display title.
 * apiValidatorCheck refuses a missing value, takes the text out of a string value and dispatches
 * on the enum to a format reader, a JSON type test or a user's regular expression. The date
 * formats share one cursor, Reader, which the date and time readers advance in turn. No mutable
 * state survives a call; the static patterns are built once and then read.
 */
#include "api/ApiValidator.h"

#include "service/EmailCheck.h"
#include "service/PasswordStrength.h"
#include "platform/PlainText.h"
#include "api/TestData.h"
#include "localisation/L10n.h"
#include "platform/Base64.h"

#include <QUrl>

#include <cmath>

namespace mirelto {

namespace {

// For the built-in patterns; it takes the same option as ApiValidation::expression, so both kinds
// treat character classes alike.
QRegularExpression compiled(const char* pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

// Reads fixed-width ASCII digits; the date readers take nothing looser.
struct Reader {
    QStringView text;
    qsizetype at = 0;

    // Reads exactly `width` digits. On failure neither `at` nor `*out` changes, so a caller can
    // try a read and carry on from the same place. With "07" and width 2, n goes 0, 7 and `at`
    // moves by 2.
    bool digits(int width, int* out)
    {
        // Must come before the loop, which indexes the text without a bounds test of its own.
        if (at + width > text.size())
            return false;
        int n = 0;
        for (int i = 0; i < width; ++i) {
            const char16_t c = text[at + i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            n = n * 10 + (c - u'0');
        }
        at += width;
        *out = n;
        return true;
    }
    // Consumes the character only when it matches, which lets internetTime try "Z" and then a sign
    // at the same position.
    bool literal(char16_t c)
    {
        if (at >= text.size() || text[at] != c)
            return false;
        ++at;
        return true;
    }
    bool done() const { return at == text.size(); }
};

// Reads YYYY-MM-DD and leaves the cursor just after it, so a time can follow. Text left over is
// not an error here; dateReader tests for it.
bool fullDate(Reader& r)
{
    int year = 0, month = 0, day = 0;
    if (!r.digits(4, &year) || !r.literal(u'-') || !r.digits(2, &month) || !r.literal(u'-') || !r.digits(2, &day))
        return false;
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month range has to be settled before `month - 1` indexes the table below.
    if (month < 1 || month > 12 || day < 1)
        return false;
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not. February 2024 therefore allows 28
    // + 1 = 29 days.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// "T", hours, minutes and seconds, optionally a fraction, then "Z" or an offset.
bool internetTime(Reader& r, bool fraction)
{
    int hour = 0, minute = 0, second = 0;
    if (!r.literal(u'T') || !r.digits(2, &hour) || !r.literal(u':') || !r.digits(2, &minute) || !r.literal(u':')
        || !r.digits(2, &second) || hour > 23 || minute > 59 || second > 59)
        return false;
    // With `fraction` set, the point and at least one digit are required, not optional. Without
    // it, a "." fails at the zone test below, which is why isIsoDate tries both forms.
    if (fraction) {
        if (!r.literal(u'.'))
            return false;
        int digit = 0;
        if (!r.digits(1, &digit))
            return false;
        // Takes any number of further digits; the read that fails consumes nothing, so the cursor
        // stops on the zone.
        while (r.digits(1, &digit)) { }
    }
    if (r.literal(u'Z'))
        return true;
    if (!r.literal(u'+') && !r.literal(u'-'))
        return false;
    int offsetHours = 0, offsetMinutes = 0;
    // The offset needs its colon: "+03:00" passes and "+0300" does not. Hours go up to 23 and
    // minutes up to 59.
    return r.digits(2, &offsetHours) && r.literal(u':') && r.digits(2, &offsetMinutes) && offsetHours <= 23
        && offsetMinutes <= 59;
}

// Reads the whole text as a date, followed by a time when `time` is set; `fraction` has no effect
// without `time`.
bool dateReader(QStringView text, bool time, bool fraction)
{
    Reader r {text};
    if (!fullDate(r))
        return false;
    if (time && !internetTime(r, fraction))
        return false;
    // Anything after the last part fails, so "2024-02-29x" is not a date.
    return r.done();
}

// Tests the form of a token: three pieces between dots, the first two being Base64 of JSON
// objects. The third piece is counted but not decoded, and no signature is checked.
bool isJWT(const QString& text)
{
    const QStringList pieces = text.split(u'.');
    if (pieces.size() != 3)
        return false;
    for (int i = 0; i < 2; ++i) {
        QString b64 = pieces[i];
        // The URL-safe alphabet is mapped to the standard one and the dropped padding restored
        // before decoding: a piece of 6 characters gets two "=" to reach 8.
        b64.replace(u'-', u'+').replace(u'_', u'/');
        while (b64.size() % 4 != 0)
            b64.append(u'=');
        const std::optional<QByteArray> bytes = Base64::decode(b64.toLatin1());
        if (!bytes)
            return false;
        const JSONParseResult parsed = JSONValue::parseUtf8(*bytes);
        if (!parsed || !parsed.value->isObject())
            return false;
    }
    return true;
}

// Four decimal pieces of 0 to 255. split keeps empty pieces, so "1..2.3" does give four, and the
// empty one is refused below.
bool isIPv4(const QString& text)
{
    const QStringList pieces = text.split(u'.');
    if (pieces.size() != 4)
        return false;
    for (const QString& piece : pieces) {
        // Leading zeros are refused, so "0" passes and "01" does not. The limit of three
        // characters also keeps n at 999 or less, so it cannot overflow.
        if (piece.isEmpty() || piece.size() > 3 || (piece.size() > 1 && piece[0] == u'0'))
            return false;
        int n = 0;
        for (QChar c : piece) {
            if (c < u'0' || c > u'9')
                return false;
            n = n * 10 + (c.unicode() - u'0');
        }
        if (n > 255)
            return false;
    }
    return true;
}

bool isIP(const QString& text)
{
    if (isIPv4(text))
        return true;
    // A static local is initialised once, and C++ makes that thread-safe, so concurrent calls
    // share one compiled pattern.
    static const QRegularExpression v6 = compiled("^[0-9A-Fa-f:.]{2,45}$");
    return text.contains(u':') && v6.match(text).hasMatch();
}

// A plus sign, a first digit from 1 to 9 and 6 to 14 more, which makes 7 to 15 digits in all.
bool isPhone(const QString& text)
{
    static const QRegularExpression re = compiled("^\\+[1-9]\\d{6,14}$");
    return re.match(text).hasMatch();
}

// A string of blanks, an empty array or object and null count as empty. Numbers and booleans
// always pass, 0 and false included.
bool notEmpty(const JSONValue& v)
{
    switch (v.type()) {
    case JSONValue::Type::String:
        return !trimBlanks(v.stringView()).isEmpty();
    case JSONValue::Type::Array:
    case JSONValue::Type::Object:
        return v.size() > 0;
    case JSONValue::Type::Null:
        return false;
    default:
        return true;
    }
}

} // namespace

namespace ApiValidation {

QRegularExpression expression(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// The match is a search, not a comparison with the whole subject: "b" matches "abc" unless the
// pattern has anchors. Arrays, objects and null fail whatever the pattern.
bool matches(const JSONValue* value, const QRegularExpression& expression)
{
    if (!value || !expression.isValid())
        return false;
    switch (value->type()) {
    case JSONValue::Type::String:
        return expression.match(value->stringView()).hasMatch();
    case JSONValue::Type::Number:
    case JSONValue::Type::Bool:
        return expression.match(value->preview()).hasMatch();
    default:
        return false;
    }
}

// The length is tested first, so longer text is refused without running the address pattern.
bool isEmail(const QString& text) { return text.size() <= 254 && matchesAddress(text); }

bool isUUID(const QString& text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        // The dashes follow from the group lengths: 8, then 8 + 1 + 4 = 13, then 18 and 23, with
        // 12 digits from 24 to the end. Both letter cases pass, and the version digit is not
        // examined.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

bool isWebURL(const QString& text)
{
    // Strict mode keeps QUrl from repairing the text, so what is judged is the URL as written.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool isIsoDate(const QString& text)
{
    // Each attempt starts a new Reader at the beginning, so a failed one leaves nothing behind for
    // the next.
    return dateReader(text, true, false) || dateReader(text, true, true) || dateReader(text, false, false);
}

} // namespace ApiValidation

QString apiValidatorTitle(ApiValidator validator)
{
    switch (validator) {
    case ApiValidator::email:
        return QStringLiteral("Email");
    case ApiValidator::uuid:
        return QStringLiteral("UUID");
    case ApiValidator::url:
        return QStringLiteral("URL");
    case ApiValidator::phone:
        return L10n::tr("Phone (E.164)", "Телефон (E.164)");
    case ApiValidator::isoDate:
        return L10n::tr("Date ISO 8601", "Дата ISO 8601");
    case ApiValidator::jwt:
        return QStringLiteral("JWT");
    case ApiValidator::ip:
        return L10n::tr("IP address", "IP-адрес");
    case ApiValidator::card:
        return L10n::tr("Card number (Luhn)", "Номер карты (Луна)");
    case ApiValidator::strongPassword:
        return L10n::tr("Strong password", "Надёжный пароль");
    case ApiValidator::notEmpty:
        return L10n::tr("Not empty", "Не пусто");
    case ApiValidator::string:
        return L10n::tr("Is a string", "Строка");
    case ApiValidator::number:
        return L10n::tr("Is a number", "Число");
    case ApiValidator::integer:
        return L10n::tr("Is an integer", "Целое число");
    case ApiValidator::boolean:
        return L10n::tr("Is a boolean", "Логическое значение");
    case ApiValidator::array:
        return L10n::tr("Is an array", "Массив");
    case ApiValidator::object:
        return L10n::tr("Is an object", "Объект");
    case ApiValidator::null:
        return QStringLiteral("null");
    case ApiValidator::regex:
        return L10n::tr("Matches regex", "Соответствует регулярному выражению");
    }
    // Reached only by a number outside the enum. With no default case, compilers can warn when a
    // new validator lacks a title.
    return {};
}

bool apiValidatorCheck(ApiValidator validator, const JSONValue* value, const QString& pattern)
{
    if (!value)
        return false;
    const JSONValue& v = *value;
    // A value that is not a string gives an empty subject, so the text formats judge empty text:
    // the number 42 under uuid fails because its length is 0, not 36. The type checks, notEmpty
    // and regex look at the value itself instead.
    const QString subject = v.isString() ? v.toString() : QString();
    switch (validator) {
    case ApiValidator::email:
        return ApiValidation::isEmail(subject);
    case ApiValidator::uuid:
        return ApiValidation::isUUID(subject);
    case ApiValidator::url:
        return ApiValidation::isWebURL(subject);
    case ApiValidator::phone:
        return isPhone(subject);
    case ApiValidator::isoDate:
        return ApiValidation::isIsoDate(subject);
    case ApiValidator::jwt:
        return isJWT(subject);
    case ApiValidator::ip:
        return isIP(subject);
    case ApiValidator::card:
        return TestData::luhn(subject);
    case ApiValidator::strongPassword:
        return PasswordStrength::evaluate(subject).acceptable();
    case ApiValidator::notEmpty:
        return notEmpty(v);
    case ApiValidator::string:
        return v.isString();
    case ApiValidator::number:
        return v.isNumber();
    case ApiValidator::integer:
        // A whole number counts however it was written: 3.0 rounds to itself and passes, 3.5
        // rounds to 4 and fails.
        return v.isNumber() && std::round(v.toDouble()) == v.toDouble();
    case ApiValidator::boolean:
        return v.isBool();
    case ApiValidator::array:
        return v.isArray();
    case ApiValidator::object:
        return v.isObject();
    case ApiValidator::null:
        return v.isNull();
    case ApiValidator::regex:
        // Compiles the pattern on each call; a caller with many values can compile once and use
        // ApiValidation::matches directly.
        return ApiValidation::matches(value, ApiValidation::expression(pattern));
    }
    return false;
}

} // namespace mirelto
