#pragma once

#include "api/CheckOp.h"
#include "json/JSONValue.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mirelto {

// Short paths into a JSON document ("$.items[0].name", "items.0.name",
// "['a.b']") and the comparison of a found value with a typed expectation.
// No wildcards, filters, slices or negative positions. Pure and thread-safe.
namespace JSONPath {

struct Result {
    bool ok = false;
    // What was found, as shown to the user.
    QString actual;
    bool operator==(const Result&) const = default;
};

// The keys and positions of a path; never fails. Malformed pieces degrade:
// a "[" without "]" is dropped, an unclosed quote stays part of the key.
QStringList segments(const QString& path);

// A segment read as an array position: digits with an optional sign, nothing
// else (so "+1" is 1, while " 0 " is none); negative positions find nothing.
std::optional<qint64> position(QStringView segment);

// The value the segments lead to inside `value`; nullptr when they lead
// nowhere. The result points into `value`.
const JSONValue* resolve(const JSONValue& value, const QStringList& segments);

// The expected text as JSON (scalars allowed), or the text itself as a
// string when it is blank or not JSON.
JSONValue expected(const QString& text);

// Whether the actual value equals the expected text: structurally, else
// numbers within 1e-9 or by their text, strings against the trimmed text,
// booleans against "true" and "false".
bool equal(const JSONValue& actual, const QString& text);

// Whether the actual value holds the text: case-insensitive substrings of
// strings, equal or containing elements and members at any depth, exact keys.
bool contains(const JSONValue& actual, const QString& text);

// The check of one path of a document (nullptr when the body is not JSON).
Result check(const JSONValue* document, const QString& path, CheckOp op, const QString& value);
// The same for the value the path found (nullptr when it found nothing).
Result checkFound(const JSONValue* found, CheckOp op, const QString& value);

// How a found value is shown: "nothing" when missing, strings quoted as they
// are, arrays and objects as compact JSON, other values by their preview.
QString shown(const JSONValue* value);

} // namespace JSONPath
} // namespace mirelto
