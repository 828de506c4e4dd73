/*
 * Reads single message fields into Qt and C++ types, giving a default or no value where a field
 * does not fit. One set of templates holds the rules: numberIfGivenOf is the base, integers and
 * dates build on it, and the public overloads for JSONValue pointers and tape values forward to
 * them, so both sources are read alike. The array readers and the log level mapping stand apart
 * from the templates.
 */
#include "store/Wire.h"

#include "json/JSONTape.h"

#include <cmath>

namespace mirelto {

namespace Wire {

namespace {

// The last millisecond of the year 9999.
constexpr double latestMs = 253402300799999.0;

} // namespace

QDateTime fromMilliseconds(double ms)
{
    // Written as a negation so that NaN, for which ms > 0 is false, also becomes 0. Both clamps
    // come before the cast because converting a double outside the range of qint64 is undefined.
    if (!(ms > 0))
        ms = 0;
    if (ms > latestMs)
        ms = latestMs;
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

namespace {

// Each reading is written once, for fields given either way: a pointer
// into a tree or a value on the tape (both test false when absent).
template <typename P>
std::optional<double> numberIfGivenOf(const P& value)
{
    if (!value)
        return std::nullopt;
    if (value->isNumber())
        return value->toDouble();
    if (value->isBool())
        return value->toBool() ? 1.0 : 0.0;
    return std::nullopt;
}

template <typename P>
std::optional<QDateTime> dateIfGivenOf(const P& value)
{
    // Zero and negative numbers count as no date here, so they do not reach the clamp to 1970 in
    // fromMilliseconds.
    const auto ms = numberIfGivenOf(value);
    if (!ms || !(*ms > 0))
        return std::nullopt;
    return fromMilliseconds(*ms);
}

template <typename P>
QDateTime dateOf(const P& value)
{
    if (auto d = dateIfGivenOf(value))
        return *d;
    // The current time is taken at each call, so two reads of the same missing field can differ.
    return QDateTime::currentDateTimeUtc();
}

template <typename P>
bool booleanOf(const P& value)
{
    if (!value)
        return false;
    if (value->isBool())
        return value->toBool();
    if (value->isNumber())
        return value->toDouble() != 0;
    return false;
}

template <typename P>
std::optional<qint64> integerIfGivenOf(const P& value)
{
    // Infinity and NaN are refused first, then the fraction goes: 2.9 gives 2 and -2.9 gives -2.
    // The range is checked before the cast, as an out-of-range conversion is undefined.
    // 9223372036854775807 is refused as well, since its nearest double is 2^63.
    const auto n = numberIfGivenOf(value);
    if (!n || !std::isfinite(*n))
        return std::nullopt;
    const double t = std::trunc(*n);
    // 2^63 itself is out of range; -2^63 is the smallest value.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0)
        return std::nullopt;
    return qint64(t);
}

template <typename P>
std::optional<QString> textIfGivenOf(const P& value)
{
    if (value && value->isString())
        return value->toString();
    return std::nullopt;
}

} // namespace

// The header only forward declares JSONTapeValue; its full type from JSONTape.h is needed here,
// where the templates are instantiated for it.
std::optional<QDateTime> dateIfGiven(const JSONValue* value) { return dateIfGivenOf(value); }
std::optional<QDateTime> dateIfGiven(const JSONTapeValue& value) { return dateIfGivenOf(value); }
QDateTime date(const JSONValue* value) { return dateOf(value); }
QDateTime date(const JSONTapeValue& value) { return dateOf(value); }
bool boolean(const JSONValue* value) { return booleanOf(value); }
bool boolean(const JSONTapeValue& value) { return booleanOf(value); }
std::optional<double> numberIfGiven(const JSONValue* value) { return numberIfGivenOf(value); }
std::optional<double> numberIfGiven(const JSONTapeValue& value) { return numberIfGivenOf(value); }
double number(const JSONValue* value, double fallback) { return numberIfGivenOf(value).value_or(fallback); }
double number(const JSONTapeValue& value, double fallback) { return numberIfGivenOf(value).value_or(fallback); }
std::optional<qint64> integerIfGiven(const JSONValue* value) { return integerIfGivenOf(value); }
std::optional<qint64> integerIfGiven(const JSONTapeValue& value) { return integerIfGivenOf(value); }
qint64 integer(const JSONValue* value, qint64 fallback) { return integerIfGivenOf(value).value_or(fallback); }
qint64 integer(const JSONTapeValue& value, qint64 fallback) { return integerIfGivenOf(value).value_or(fallback); }
std::optional<QString> textIfGiven(const JSONValue* value) { return textIfGivenOf(value); }
std::optional<QString> textIfGiven(const JSONTapeValue& value) { return textIfGivenOf(value); }
QString text(const JSONValue* value, const QString& fallback) { return textIfGivenOf(value).value_or(fallback); }
QString text(const JSONTapeValue& value, const QString& fallback) { return textIfGivenOf(value).value_or(fallback); }

// Elements are copied, so the result does not point into the array. Those that are not objects are
// skipped and the rest close up: [{}, 3, {}] gives two entries, whose positions need not match the
// array's.
std::vector<JSONValue> list(const JSONValue* value)
{
    std::vector<JSONValue> out;
    if (!value || !value->isArray())
        return out;
    for (const JSONValue& element : value->toArray())
        if (element.isObject())
            out.push_back(element);
    return out;
}

std::vector<JSONTapeValue> list(const JSONTapeValue& value)
{
    std::vector<JSONTapeValue> out;
    value.forEachElement([&](const JSONTapeValue& element) {
        if (element.isObject())
            out.push_back(element);
    });
    return out;
}

QString stringOf(const JSONValue& element)
{
    switch (element.type()) {
    case JSONValue::Type::String:
        return element.toString();
    case JSONValue::Type::Number:
        return element.numberText();
    case JSONValue::Type::Bool:
        return element.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case JSONValue::Type::Null:
        return QStringLiteral("null");
    case JSONValue::Type::Array:
    case JSONValue::Type::Object:
        break;
    }
    return QString::fromUtf8(element.toCompactJson());
}

QStringList strings(const JSONValue* value)
{
    QStringList out;
    if (!value || !value->isArray())
        return out;
    out.reserve(value->size());
    // Unlike list(), each element yields an entry, so positions are kept: ["a", true, null] gives
    // "a", "1", "null".
    for (const JSONValue& element : value->toArray())
        out.append(stringOf(element));
    return out;
}

} // namespace Wire

// Case and spelling both matter, so "Error" or "warning" falls through to "info".
QString NativeLevel::map(const QString& level)
{
    if (level == u"fault" || level == u"error")
        return QStringLiteral("error");
    if (level == u"warn")
        return QStringLiteral("warn");
    if (level == u"debug" || level == u"verbose")
        return QStringLiteral("debug");
    return QStringLiteral("info");
}

} // namespace mirelto
