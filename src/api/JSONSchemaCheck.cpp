/*
 * Checks a JSON value against a schema node and, the other way round, derives a schema from a
 * sample value. A walk tests the type first and leaves the node if it is wrong, then tests enum
 * and const, then the keywords for the value's own kind, going down through items and members with
 * a longer path each time. Problems are appended to the caller's list, whose size is also the stop
 * signal, so texts already in it count towards the limit. The type and format names that infer()
 * writes are ones the walk understands.
 */
#include "api/JSONSchemaCheck.h"

#include "api/ApiValidator.h"
#include "localisation/L10n.h"
#include "platform/Graphemes.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace mirelto::JSONSchemaCheck {

namespace {

// A limit printed as an integer: cut toward zero, held within 64 bits.
QString integerText(double limit)
{
    // As a double this constant is 2^63, one more than qint64 holds. Casting a double outside the
    // 64-bit range is undefined, so both ends are caught before the cast below.
    if (limit >= 9223372036854775807.0)
        return QString::number(std::numeric_limits<qint64>::max());
    if (limit <= -9223372036854775808.0)
        return QString::number(std::numeric_limits<qint64>::min());
    // A limit of 3.7 prints as "3". Only the message is cut: the callers compare with the uncut
    // double.
    return QString::number(qint64(std::trunc(limit)));
}

// Gives null both for an absent keyword and for one that is not a number, so "minimum": "5" sets
// no limit.
const JSONValue* numberKeyword(const JSONObject& schema, QStringView key)
{
    const JSONValue* v = schema.find(key);
    return v && v->isNumber() ? v : nullptr;
}

// Format names match exactly, case included. An unknown name gives none, which string() treats as
// no restriction. Several names share a validator, so "date" and "date-time" get the same check.
std::optional<ApiValidator> formatValidator(QStringView format)
{
    if (format == u"email")
        return ApiValidator::email;
    if (format == u"uuid")
        return ApiValidator::uuid;
    if (format == u"uri" || format == u"url")
        return ApiValidator::url;
    if (format == u"date-time" || format == u"date")
        return ApiValidator::isoDate;
    if (format == u"ipv4" || format == u"ipv6")
        return ApiValidator::ip;
    return std::nullopt;
}

// The state of one walk: the caller's list, held by reference, the limit and the compiled
// patterns. Each call of the free walk() makes its own Walker, so the pattern cache is not shared
// between threads.
class Walker {
public:
    Walker(QStringList& messages, int limit) : messages_(messages), limit_(limit) { }

    void walk(const JSONValue& value, const JSONValue& schema, const QString& path)
    {
        // A schema node that is not an object, such as true or an array, restricts nothing.
        if (messages_.size() >= limit_ || !schema.isObject())
            return;
        const JSONObject& s = schema.toObject();
        // A value of the wrong type gets this one message; enum, const and the keywords for its
        // kind are not tried.
        if (!typeAllowed(value, s, path))
            return;
        // An empty enum array matches no value, so every value is reported; an enum that is not an
        // array is ignored.
        if (const JSONValue* e = s.find(u"enum"); e && e->isArray()) {
            bool found = false;
            for (const JSONValue& option : e->toArray())
                if (option == value) {
                    found = true;
                    break;
                }
            if (!found)
                add(path, L10n::tr(L10nText::of("value {1} is not in enum", value.preview()),
                                   L10nText::of("значение {1} не входит в enum", value.preview())));
        }
        if (const JSONValue* c = s.find(u"const"); c && !(*c == value))
            add(path, L10n::tr(L10nText::of("must equal {1}", c->preview()),
                               L10nText::of("должно быть равно {1}", c->preview())));
        // Each kind of value sees only its own keywords, so "minLength" says nothing about a
        // number. Booleans and null have none and end here.
        switch (value.type()) {
        case JSONValue::Type::Number:
            number(value.toDouble(), s, path);
            break;
        case JSONValue::Type::String:
            string(value, s, path);
            break;
        case JSONValue::Type::Array:
            array(value.toArray(), s, path);
            break;
        case JSONValue::Type::Object:
            object(value.toObject(), s, path);
            break;
        default:
            break;
        }
    }

private:
    // Does not look at the limit itself; walk() tests it on entry, and array() and object() before
    // they go deeper.
    void add(const QString& path, const QString& message) { messages_.append(path + QStringLiteral(": ") + message); }

    // Returns false only after adding a message. "type" may be one name or an array of names;
    // entries that are not strings are skipped.
    bool typeAllowed(const JSONValue& value, const JSONObject& s, const QString& path)
    {
        const JSONValue* type = s.find(u"type");
        if (!type)
            return true;
        QStringList allowed;
        if (type->isString())
            allowed.append(type->toString());
        else if (type->isArray())
            for (const JSONValue& t : type->toArray())
                if (t.isString())
                    allowed.append(t.toString());
        // A "type" that yields no name, such as 5 or [], allows every value.
        if (allowed.isEmpty())
            return true;
        const QString actual = typeName(value);
        // An integer also satisfies "number", but not the reverse: 3 passes "number", while 2.5
        // fails "integer".
        if (allowed.contains(actual) || (actual == u"integer" && allowed.contains(u"number")))
            return true;
        const QString names = allowed.join(u'|');
        add(path, L10n::tr(L10nText::of("expected {1}, got {2}", names, actual),
                           L10nText::of("ожидался {1}, получен {2}", names, actual)));
        return false;
    }

    void number(double x, const JSONObject& s, const QString& path)
    {
        // Both bounds are inclusive: with a minimum of 5, 5 passes and 4.9 is reported.
        if (const JSONValue* min = numberKeyword(s, u"minimum"); min && x < min->toDouble()) {
            const QString limit = JSONValue::format(min->toDouble());
            add(path, L10n::tr(L10nText::of("less than {1}", limit), L10nText::of("меньше {1}", limit)));
        }
        if (const JSONValue* max = numberKeyword(s, u"maximum"); max && x > max->toDouble()) {
            const QString limit = JSONValue::format(max->toDouble());
            add(path, L10n::tr(L10nText::of("greater than {1}", limit), L10nText::of("больше {1}", limit)));
        }
    }

    void string(const JSONValue& value, const JSONObject& s, const QString& path)
    {
        const JSONValue* minLength = numberKeyword(s, u"minLength");
        const JSONValue* maxLength = numberKeyword(s, u"maxLength");
        // The text is counted only if a length keyword needs it. The length comes from
        // Graphemes::count, not from QString::size(), which counts UTF-16 units.
        if (minLength || maxLength) {
            const double length = double(Graphemes::count(value.toString()));
            // Compared as doubles, so a fractional limit works uncut: minLength 2.5 rejects a
            // length of 2 and accepts 3.
            if (minLength && minLength->toDouble() > length) {
                const QString limit = integerText(minLength->toDouble());
                add(path, L10n::tr(L10nText::of("shorter than {1}", limit), L10nText::of("короче {1}", limit)));
            }
            if (maxLength && maxLength->toDouble() < length) {
                const QString limit = integerText(maxLength->toDouble());
                add(path, L10n::tr(L10nText::of("longer than {1}", limit), L10nText::of("длиннее {1}", limit)));
            }
        }
        if (const JSONValue* pattern = s.find(u"pattern"); pattern && pattern->isString()) {
            const QString text = pattern->toString();
            if (!ApiValidation::matches(&value, expression(text)))
                add(path, L10n::tr(L10nText::of("does not match {1}", text), L10nText::of("не соответствует {1}", text)));
        }
        if (const JSONValue* format = s.find(u"format"); format && format->isString()) {
            const QString name = format->toString();
            const std::optional<ApiValidator> validator = formatValidator(name);
            if (validator && !apiValidatorCheck(*validator, &value))
                add(path, L10n::tr(L10nText::of("is not a valid {1}", name),
                                   L10nText::of("не является допустимым {1}", name)));
        }
    }

    void array(const JSONArray& items, const JSONObject& s, const QString& path)
    {
        const double count = double(items.size());
        if (const JSONValue* min = numberKeyword(s, u"minItems"); min && min->toDouble() > count) {
            const QString limit = integerText(min->toDouble());
            add(path, L10n::tr(L10nText::of("fewer than {1} items", limit),
                               L10nText::of("меньше {1} элементов", limit)));
        }
        if (const JSONValue* max = numberKeyword(s, u"maxItems"); max && max->toDouble() < count) {
            const QString limit = integerText(max->toDouble());
            add(path, L10n::tr(L10nText::of("more than {1} items", limit),
                               L10nText::of("больше {1} элементов", limit)));
        }
        // One schema serves all the elements. If "items" is itself an array, walk() ignores it, as
        // it is not an object.
        const JSONValue* itemSchema = s.find(u"items");
        if (!itemSchema)
            return;
        for (size_t i = 0; i < items.size(); ++i) {
            // A walk past the limit does nothing; skip building its path.
            if (messages_.size() >= limit_)
                return;
            // With the path "body.tags" the third element becomes "body.tags[2]".
            walk(items[i], *itemSchema, path + u'[' + QString::number(i) + u']');
        }
    }

    void object(const JSONObject& members, const JSONObject& s, const QString& path)
    {
        // Only the presence of the name counts here; the member's value is left to "properties".
        // The path in the message names the missing member.
        if (const JSONValue* required = s.find(u"required"); required && required->isArray())
            for (const JSONValue& key : required->toArray())
                if (key.isString() && !members.contains(key.stringView()))
                    add(path + u'.' + key.toString(), L10n::tr("is required", "обязательно"));
        const JSONValue* properties = s.find(u"properties");
        const JSONObject* named = properties && properties->isObject() ? &properties->toObject() : nullptr;
        const JSONValue* additional = s.find(u"additionalProperties");
        // Only a literal false closes the object. Without usable "properties" no member has a
        // schema, so a closed object then rejects each member it has.
        const bool closed = additional && additional->isBool() && !additional->toBool();
        for (const auto& [key, member] : members) {
            const JSONValue* memberSchema = named ? named->find(key) : nullptr;
            if (memberSchema) {
                if (messages_.size() < limit_)
                    walk(member, *memberSchema, path + u'.' + key);
            } else if (closed) {
                add(path + u'.' + key, L10n::tr("is not allowed", "не допускается"));
            }
        }
    }

    // Each pattern is compiled once per walk, however many strings use it.
    const QRegularExpression& expression(const QString& pattern)
    {
        // An insertion may move the entries of a QHash, so the returned reference is good only
        // until the next call; string() uses it at once.
        auto it = patterns_.find(pattern);
        if (it == patterns_.end())
            it = patterns_.insert(pattern, ApiValidation::expression(pattern));
        return *it;
    }

    QStringList& messages_;
    qsizetype limit_;
    QHash<QString, QRegularExpression> patterns_;
};

// The first test that succeeds decides the format, so their order matters. Each format written
// here is one formatValidator() knows, so checking against the inferred schema runs a validator
// for it. Text that matches none gets only its type.
JSONValue stringSchema(const QString& text)
{
    JSONObject schema {{QStringLiteral("type"), QStringLiteral("string")}};
    // The length bound belongs to the email test alone; longer text still goes through the other
    // tests.
    if (text.size() < 255 && ApiValidation::isEmail(text))
        schema.insert(QStringLiteral("format"), QStringLiteral("email"));
    else if (ApiValidation::isUUID(text))
        schema.insert(QStringLiteral("format"), QStringLiteral("uuid"));
    else if (ApiValidation::isIsoDate(text))
        schema.insert(QStringLiteral("format"), QStringLiteral("date-time"));
    else if (ApiValidation::isWebURL(text))
        schema.insert(QStringLiteral("format"), QStringLiteral("uri"));
    return JSONValue(std::move(schema));
}

} // namespace

QString typeName(const JSONValue& value)
{
    switch (value.type()) {
    case JSONValue::Type::Bool:
        return QStringLiteral("boolean");
    case JSONValue::Type::Number:
        // Goes by the value, not by how it was written: 2.0 is an "integer", and so is 1e300, as
        // doubles that large have no fraction.
        return std::round(value.toDouble()) == value.toDouble() ? QStringLiteral("integer") : QStringLiteral("number");
    case JSONValue::Type::String:
        return QStringLiteral("string");
    case JSONValue::Type::Array:
        return QStringLiteral("array");
    case JSONValue::Type::Object:
        return QStringLiteral("object");
    // There is no default label, so a compiler can warn when a new type is not handled here.
    case JSONValue::Type::Null:
        break;
    }
    return QStringLiteral("null");
}

void walk(const JSONValue& value, const JSONValue& schema, const QString& path, QStringList& messages, int limit)
{
    Walker(messages, limit).walk(value, schema, path);
}

JSONValue infer(const JSONValue& sample)
{
    switch (sample.type()) {
    case JSONValue::Type::String:
        return stringSchema(sample.toString());
    case JSONValue::Type::Array: {
        JSONObject schema {{QStringLiteral("type"), QStringLiteral("array")}};
        // An empty sample has no element to learn from, so the schema has no "items" and later
        // accepts elements of every type.
        if (sample.size() > 0)
            schema.insert(QStringLiteral("items"), infer(sample.toArray().front()));
        return JSONValue(std::move(schema));
    }
    case JSONValue::Type::Object: {
        JSONArray required;
        JSONObject properties;
        // Both lists are filled in the same pass and hold the same names. The sample {"a": {"b":
        // 1}} requires "a", whose own schema is an object that requires "b".
        for (const auto& [key, member] : sample.toObject()) {
            required.push_back(key);
            properties.insert(key, infer(member));
        }
        return JSONValue(JSONObject {{QStringLiteral("type"), QStringLiteral("object")},
                                     {QStringLiteral("required"), JSONValue(std::move(required))},
                                     {QStringLiteral("properties"), JSONValue(std::move(properties))}});
    }
    default:
        // Numbers, booleans and null are described by type alone. A sample of 3 gives "integer",
        // which 3.5 then fails.
        return JSONValue(JSONObject {{QStringLiteral("type"), typeName(sample)}});
    }
}

} // namespace mirelto::JSONSchemaCheck
