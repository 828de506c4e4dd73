#pragma once

#include "json/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirelto {

class JSONTapeValue;

// Lenient reading of the fields of an app's message. A field is passed as a
// pointer: nullptr when the key is missing (JSONValue::find); or, read on the
// tape, as a JSONTapeValue, absent when missing, which reads the same. Nothing here
// fails; an absent or mistyped field gives the fixed default. Strings are
// never parsed: "12" is not a number and "true" is not a flag.
namespace Wire {

// A number above 0 is milliseconds since 1970; anything else is now.
QDateTime date(const JSONValue* value);
// As date(), but none where date() would fall back to now.
std::optional<QDateTime> dateIfGiven(const JSONValue* value);
// Milliseconds since 1970 as an instant, clamped to the years 1970 to 9999.
QDateTime fromMilliseconds(double ms);

// A boolean is itself; a number is true when not zero; anything else false.
bool boolean(const JSONValue* value);
// A number, or a boolean as 1 or 0; anything else the fallback.
double number(const JSONValue* value, double fallback);
std::optional<double> numberIfGiven(const JSONValue* value);
// number() truncated toward zero; a value that is not finite or lies outside
// 64 bits counts as absent.
qint64 integer(const JSONValue* value, qint64 fallback);
std::optional<qint64> integerIfGiven(const JSONValue* value);
// A string, or the fallback.
QString text(const JSONValue* value, const QString& fallback = {});
std::optional<QString> textIfGiven(const JSONValue* value);

// The elements of an array that are objects, in order.
std::vector<JSONValue> list(const JSONValue* value);
// One text per element of an array: strings unchanged, numbers as decimal
// text, booleans as 1 or 0, null as "null", arrays and objects as compact JSON.
QStringList strings(const JSONValue* value);
// The text of one such element.
QString stringOf(const JSONValue& element);

// The same readings of a field read on the tape.
QDateTime date(const JSONTapeValue& value);
std::optional<QDateTime> dateIfGiven(const JSONTapeValue& value);
bool boolean(const JSONTapeValue& value);
double number(const JSONTapeValue& value, double fallback);
std::optional<double> numberIfGiven(const JSONTapeValue& value);
qint64 integer(const JSONTapeValue& value, qint64 fallback);
std::optional<qint64> integerIfGiven(const JSONTapeValue& value);
QString text(const JSONTapeValue& value, const QString& fallback = {});
std::optional<QString> textIfGiven(const JSONTapeValue& value);
std::vector<JSONTapeValue> list(const JSONTapeValue& value);

// The same readings by key of a message object.
inline QDateTime date(const JSONValue& message, QStringView key) { return date(message.find(key)); }
inline bool boolean(const JSONValue& message, QStringView key) { return boolean(message.find(key)); }
inline double number(const JSONValue& message, QStringView key, double fallback) { return number(message.find(key), fallback); }
inline qint64 integer(const JSONValue& message, QStringView key, qint64 fallback) { return integer(message.find(key), fallback); }
inline QString text(const JSONValue& message, QStringView key, const QString& fallback = {}) { return text(message.find(key), fallback); }
inline std::vector<JSONValue> list(const JSONValue& message, QStringView key) { return list(message.find(key)); }
inline QStringList strings(const JSONValue& message, QStringView key) { return strings(message.find(key)); }

} // namespace Wire

// The level names of native log lines as the log list shows them.
namespace NativeLevel {
// "fault" and "error" give "error", "warn" "warn", "debug" and "verbose"
// "debug", every other name (compared exactly) "info".
QString map(const QString& level);
}

} // namespace mirelto
