/*
 * Finds a value in a JSON document by a short path and compares it with text the user typed. check
 * splits the path with segments, follows it with resolve and hands the pointer, null when nothing
 * was found, to checkFound. The typed text becomes an Expectation, which equalTo and containedIn
 * share through the whole walk. Nothing is copied out of the document on the way, so it must
 * outlive the pointers.
 */
#include "api/JSONPath.h"

#include "platform/PlainText.h"
#include "localisation/L10n.h"
#include "platform/Decimal.h"

#include <cmath>
#include <limits>
#include <optional>

namespace mirelto::JSONPath {

namespace {

// One expectation, worked out once for the whole walk of a `contains`.
struct Expectation {
    // A reference, and `trimmed` is a view, so the string passed in must outlive the Expectation.
    const QString& text;
    QStringView trimmed;
    JSONValue value;

    explicit Expectation(const QString& t) : text(t), trimmed(trimBlanks(t)), value(expected(t)) { }
};

bool equalTo(const JSONValue& actual, const Expectation& e)
{
    // Structural equality settles most matches; the cases below forgive a difference of type
    // between what was typed and what was found.
    if (actual == e.value)
        return true;
    switch (actual.type()) {
    case JSONValue::Type::Bool:
        // Unquoted true has already matched as a boolean; this accepts the quoted form, which
        // parses as a string.
        return e.value.isString() && e.value.stringView() == (actual.toBool() ? u"true" : u"false");
    case JSONValue::Type::String:
        // Compares with the typed text, not its parsed value: typing 5 parses as a number, yet it
        // must still equal the string "5".
        return canonicallyEqual(actual.stringView(), e.trimmed);
    case JSONValue::Type::Number:
        if (e.value.isNumber())
            return std::fabs(actual.toDouble() - e.value.toDouble()) < 1e-9;
        return e.value.isString() && e.value.stringView() == JSONValue::format(actual.toDouble());
    default:
        return false;
    }
}

// Searches depth first, recursing once per level of nesting. Strings use the text as typed, blanks
// included, and empty text is found in no string.
bool containedIn(const JSONValue& actual, const Expectation& e)
{
    switch (actual.type()) {
    case JSONValue::Type::String:
        return !e.text.isEmpty() && actual.stringView().contains(e.text, Qt::CaseInsensitive);
    case JSONValue::Type::Array:
        for (const JSONValue& element : actual.toArray())
            if (equalTo(element, e) || containedIn(element, e))
                return true;
        return false;
    case JSONValue::Type::Object:
        // Keys must match exactly, case included, unlike the substring search in strings. They are
        // tried before the members.
        if (actual.toObject().contains(e.text))
            return true;
        for (const auto& [key, member] : actual.toObject())
            if (containedIn(member, e))
                return true;
        return false;
    default:
        return equalTo(actual, e);
    }
}

} // namespace

// "$.items[0].name" gives "items", "0", "name", and "['a.b']" gives the single key "a.b". Empty
// names between dots are dropped, so "a..b" reads as "a.b".
QStringList segments(const QString& path)
{
    QStringView rest = trimBlanks(path);
    if (rest.startsWith(u'$'))
        rest = rest.sliced(1);
    QStringList out;
    QString pending;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u'.') {
            if (!pending.isEmpty())
                out.append(std::exchange(pending, QString()));
        } else if (c == u'[') {
            if (!pending.isEmpty())
                out.append(std::exchange(pending, QString()));
            const qsizetype close = rest.indexOf(u']', i + 1);
            // Skips just the bracket; what follows is read as ordinary text, so "a[b" gives "a"
            // and "b".
            if (close < 0)
                continue;
            QStringView inside = rest.sliced(i + 1, close - i - 1);
            // At least two characters are needed, or a lone quote would count as both ends and the
            // slice would get a negative length.
            if (inside.size() >= 2 && (inside.front() == u'"' || inside.front() == u'\'')
                && inside.back() == inside.front())
                inside = inside.sliced(1, inside.size() - 2);
            out.append(inside.toString());
            i = close;
        } else {
            pending.append(c);
        }
    }
    if (!pending.isEmpty())
        out.append(pending);
    return out;
}

std::optional<qint64> position(QStringView segment) { return strictDecimal(segment); }

// The container decides how a segment is read: "0" is a position in an array but a key in an
// object. No segments at all gives the root value itself.
const JSONValue* resolve(const JSONValue& value, const QStringList& segments)
{
    const JSONValue* at = &value;
    for (const QString& segment : segments) {
        if (at->isArray()) {
            const std::optional<qint64> index = position(segment);
            if (!index || *index < 0 || *index >= at->size())
                return nullptr;
            at = &at->toArray()[size_t(*index)];
        } else if (at->isObject()) {
            at = at->toObject().find(segment);
            if (!at)
                return nullptr;
        } else {
            return nullptr;
        }
    }
    return at;
}

JSONValue expected(const QString& text)
{
    const QStringView trimmed = trimBlanks(text);
    if (!trimmed.isEmpty()) {
        JSONParseOptions options;
        options.allowScalars = true;
        JSONParseResult parsed = JSONValue::parseUtf8(trimmed.toUtf8(), options);
        if (parsed)
            return std::move(*parsed.value);
    }
    // Keeps the text untrimmed, which is why equalTo compares strings with `trimmed` instead of
    // this value.
    return JSONValue(text);
}

bool equal(const JSONValue& actual, const QString& text) { return equalTo(actual, Expectation(text)); }

bool contains(const JSONValue& actual, const QString& text) { return containedIn(actual, Expectation(text)); }

QString shown(const JSONValue* value)
{
    if (!value)
        return L10n::tr("nothing", "ничего");
    switch (value->type()) {
    case JSONValue::Type::String:
        return u'"' + value->toString() + u'"';
    case JSONValue::Type::Array:
    case JSONValue::Type::Object:
        return value->compactText();
    default:
        return value->preview();
    }
}

Result check(const JSONValue* document, const QString& path, CheckOp op, const QString& value)
{
    // A document that is not JSON is treated like a path that found nothing.
    return checkFound(document ? resolve(*document, segments(path)) : nullptr, op, value);
}

Result checkFound(const JSONValue* found, CheckOp op, const QString& value)
{
    Result r;
    r.actual = shown(found);
    switch (op) {
    case CheckOp::equals:
        r.ok = found && equal(*found, value);
        break;
    case CheckOp::notEquals:
        // The exact opposite of equals, so a missing value passes.
        r.ok = !found || !equal(*found, value);
        break;
    case CheckOp::contains:
        r.ok = found && contains(*found, value);
        break;
    case CheckOp::exists:
        // A JSON null that was found does exist; only a null pointer fails.
        r.ok = found != nullptr;
        break;
    }
    return r;
}

} // namespace mirelto::JSONPath
