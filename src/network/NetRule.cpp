/*
 * Holds a network rule's conversions to and from JSON. toJson() and fromJson() are a pair for the
 * complete rule, with the headers as the text the user typed. wire() is a second, one-way form, in
 * which those lines become an object. Reading is strict throughout: a missing field, a wrong type
 * or an unknown action refuses the rule, and one refused rule refuses its whole list.
 */
#include "network/NetRule.h"

#include "network/HeaderText.h"

#include <QUuid>

#include <cmath>

namespace mirelto {

namespace {

std::optional<QString> text(const JSONValue& o, QStringView key)
{
    // A missing key and a value of another type give the same empty result, which lets fromJson()
    // check for both with one test. An empty string is still a value.
    const JSONValue* v = o.find(key);
    if (!v || !v->isString())
        return std::nullopt;
    return v->toString();
}

std::optional<bool> flag(const JSONValue& o, QStringView key)
{
    const JSONValue* v = o.find(key);
    if (!v || !v->isBool())
        return std::nullopt;
    return v->toBool();
}

// A whole number that fits a signed 64-bit integer; fractions and strings do not count.
std::optional<qint64> integer(const JSONValue& o, QStringView key)
{
    const JSONValue* v = o.find(key);
    if (!v || !v->isNumber())
        return std::nullopt;
    const double d = v->toDouble();
    // The upper limit is exclusive because 2^63 - 1 has no exact double; the nearest is 2^63,
    // which no longer fits. The lower limit, -2^63, is exact and allowed. These tests must come
    // before the cast, which is undefined for values out of range.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

} // namespace

NetRule NetRule::make()
{
    NetRule rule;
    // Only the id is filled in; the other fields keep their defaults.
    rule.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return rule;
}

QString NetRule::rawValue(Action action)
{
    switch (action) {
    case Action::mock:
        return QStringLiteral("mock");
    case Action::breakpoint:
        return QStringLiteral("breakpoint");
    case Action::delay:
        return QStringLiteral("delay");
    case Action::fail:
        return QStringLiteral("fail");
    }
    return QStringLiteral("mock");
}

std::optional<NetRule::Action> NetRule::actionFromRaw(const QString& raw)
{
    // Searching with rawValue() keeps reading and writing in step, but an action added to the enum
    // must be listed here too or stored rules with it are refused.
    for (Action a : {Action::mock, Action::breakpoint, Action::delay, Action::fail}) {
        if (rawValue(a) == raw)
            return a;
    }
    return std::nullopt;
}

JSONValue NetRule::toJson() const
{
    // The keys and types here must match what fromJson() asks for, since it has no defaults: a
    // field written under another name makes the rule unreadable.
    return JSONValue::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("name"), name},
        {QStringLiteral("method"), method},
        {QStringLiteral("url"), url},
        {QStringLiteral("action"), rawValue(action)},
        {QStringLiteral("status"), status},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("body"), body},
        {QStringLiteral("delayMs"), delayMs},
        {QStringLiteral("onRequest"), onRequest},
        {QStringLiteral("onResponse"), onResponse},
        {QStringLiteral("error"), error},
    });
}

std::optional<NetRule> NetRule::fromJson(const JSONValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const auto id = text(v, u"id");
    const auto enabled = flag(v, u"enabled");
    const auto name = text(v, u"name");
    const auto method = text(v, u"method");
    const auto url = text(v, u"url");
    const auto actionText = text(v, u"action");
    const auto status = integer(v, u"status");
    const auto headers = text(v, u"headers");
    const auto body = text(v, u"body");
    const auto delayMs = integer(v, u"delayMs");
    const auto onRequest = flag(v, u"onRequest");
    const auto onResponse = flag(v, u"onResponse");
    const auto error = text(v, u"error");
    // Each optional is tested for presence, not for its content, so `enabled` being false, a
    // status of 0 or an empty body all pass.
    if (!id || !enabled || !name || !method || !url || !actionText || !status || !headers || !body || !delayMs
        || !onRequest || !onResponse || !error)
        return std::nullopt;
    const auto action = actionFromRaw(*actionText);
    if (!action)
        return std::nullopt;
    NetRule rule;
    rule.id = *id;
    rule.enabled = *enabled;
    rule.name = *name;
    rule.method = *method;
    rule.url = *url;
    rule.action = *action;
    rule.status = *status;
    rule.headers = *headers;
    rule.body = *body;
    rule.delayMs = *delayMs;
    rule.onRequest = *onRequest;
    rule.onResponse = *onResponse;
    rule.error = *error;
    return rule;
}

std::optional<std::vector<NetRule>> NetRule::listFromJson(const JSONValue& value)
{
    // An empty array gives an empty list, which callers can tell from the nullopt of a value that
    // is not a list.
    if (!value.isArray())
        return std::nullopt;
    std::vector<NetRule> rules;
    rules.reserve(size_t(value.size()));
    for (const JSONValue& item : value.toArray()) {
        auto rule = fromJson(item);
        if (!rule)
            return std::nullopt;
        rules.push_back(std::move(*rule));
    }
    return rules;
}

JSONValue NetRule::listToJson(const std::vector<NetRule>& rules)
{
    JSONArray items;
    items.reserve(rules.size());
    for (const NetRule& r : rules)
        items.push_back(r.toJson());
    return JSONValue(std::move(items));
}

JSONValue NetRule::wire() const
{
    // The headers "A: 1" and "A: 2" on two lines become one member "A" with "2", as parse() keeps
    // the later one. With no usable line the object is empty.
    JSONObject headerObject;
    for (const auto& [k, val] : HeaderText::parse(headers))
        headerObject.insert(k, val);
    // `name` is left out here and `headers` is an object, so fromJson() would refuse this form;
    // use toJson() for what has to be read back.
    return JSONValue::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("method"), method},
        {QStringLiteral("url"), url},
        {QStringLiteral("action"), rawValue(action)},
        {QStringLiteral("status"), status},
        {QStringLiteral("headers"), JSONValue(std::move(headerObject))},
        {QStringLiteral("body"), body},
        {QStringLiteral("delayMs"), delayMs},
        {QStringLiteral("onRequest"), onRequest},
        {QStringLiteral("onResponse"), onResponse},
        {QStringLiteral("error"), error},
    });
}

} // namespace mirelto
