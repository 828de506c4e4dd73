/*
 * Defines how an interception rule is named, explained, stored and sent. The stored form is a flat
 * JSON object written by toJson() and read by fromJson(), on which both list readers rest:
 * listFromJson() takes everything or nothing, while salvageList() keeps what it can and counts the
 * rest. wire() produces a second, one-way form with the headers parsed into an object. The action
 * travels as a fixed word in both forms, while titles, guide texts and hints are translated when
 * asked for.
 */
#include "rules/NetRule.h"

#include "localisation/L10n.h"
#include "platform/HeaderText.h"

#include <QUuid>

#include <cmath>

namespace mirelto {

namespace {

// Nullopt means the key is absent or holds another type; an empty string is a present value and
// comes back as such.
std::optional<QString> text(const JSONValue& o, QStringView key)
{
    const JSONValue* v = o.find(key);
    if (!v || !v->isString())
        return std::nullopt;
    return v->toString();
}

// Takes JSON true and false only: 1 or "true" gives nullopt.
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
    // The value passes through a double, so whole numbers beyond 2^53 may arrive rounded.
    const double d = v->toDouble();
    // The bounds are -2^63, included, and 2^63, excluded, because 2^63 is the first double too
    // large for the cast, whose result would be undefined. The finite check keeps infinities out
    // as well. So 200.0 gives 200, while 200.5 gives nullopt.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

} // namespace

NetRule NetRule::make()
{
    NetRule rule;
    // Upper case without braces, in the 8-4-4-4-12 form. The other fields keep the defaults of the
    // type.
    rule.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return rule;
}

QString NetRule::rawValue(Action action)
{
    // These words are written to stored rules and to the wire form. Changing one makes fromJson()
    // refuse rules saved with the old word.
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
    // Reached only by a value outside the enum, which is then written as a mock.
    return QStringLiteral("mock");
}

std::optional<NetRule::Action> NetRule::actionFromRaw(const QString& raw)
{
    // Searches through rawValue(), so the words are spelled in one place. A new action must also
    // be in allActions, or it could be written but not read back. The comparison is exact: "Mock"
    // finds nothing.
    for (Action a : allActions) {
        if (rawValue(a) == raw)
            return a;
    }
    return std::nullopt;
}

QString NetRule::actionTitle(Action action)
{
    // For display only, as the text changes with the language; storage uses rawValue().
    switch (action) {
    case Action::mock:
        return L10n::tr("Mock response", "Подменить ответ");
    case Action::breakpoint:
        return L10n::tr("Breakpoint", "Точка останова");
    case Action::delay:
        return L10n::tr("Delay", "Задержка");
    case Action::fail:
        return L10n::tr("Fail", "Ошибка");
    }
    return {};
}

QString NetRule::actionGuideText(Action action)
{
    // Speaks of fields "below", so the wording depends on this text standing above the rule's
    // fields.
    switch (action) {
    case Action::mock:
        return L10n::tr("The app gets the response below instead of the real one.",
                        "Приложение получит ответ ниже вместо настоящего.");
    case Action::breakpoint:
        return L10n::tr("The request stops and waits for you: change it and continue, or cancel it.",
                        "Запрос остановится и подождёт вас: измените его и продолжите или отмените.");
    case Action::delay:
        return L10n::tr("The request goes as usual but arrives later by the delay below.",
                        "Запрос уйдёт как обычно, но придёт позже на указанную ниже задержку.");
    case Action::fail:
        return L10n::tr("The app gets a network error instead of a response.",
                        "Приложение получит сетевую ошибку вместо ответа.");
    }
    return {};
}

QString NetRule::title() const
{
    // The first non-empty one of name and URL wins. A name of spaces counts as filled, since
    // nothing is trimmed here.
    if (!name.isEmpty())
        return name;
    if (!url.isEmpty())
        return url;
    return L10n::tr("Any URL", "Любой URL");
}

std::vector<IdleHint> NetRule::idleHints() const
{
    // The order is fixed: the URL hint while the URL is empty, then the one for the action, then
    // the method hint. A mock rule without a URL gets three hints, and with one it gets two. The
    // ids do not depend on the language, unlike the texts beside them.
    std::vector<IdleHint> hints;
    if (url.isEmpty())
        hints.push_back({QStringLiteral("rule.url"),
                         L10n::tr("Start with the URL: type a part of it, like `/api/login`. Use * for any piece "
                                  "(`/users/*/avatar`) or `/regex/` for complex cases.",
                                  "Начните с URL: введите его часть, например `/api/login`. * заменяет любой "
                                  "кусок (`/users/*/avatar`), а `/regex/` подойдёт для сложных случаев.")});
    switch (action) {
    case Action::mock:
        hints.push_back({QStringLiteral("rule.mockBody"),
                         L10n::tr("Copy a real response from the Network tab, paste it into the body and change only "
                                  "the fields you need. Set Status to 500 or 401 to test errors.",
                                  "Скопируйте настоящий ответ из вкладки «Сеть», вставьте его в тело и измените "
                                  "только нужные поля. Статус 500 или 401 поможет проверить ошибки.")});
        break;
    case Action::breakpoint:
        hints.push_back({QStringLiteral("rule.breakpoint"),
                         L10n::tr("A breakpoint pauses matching requests. Turn on the response stop to edit what the "
                                  "app receives before it sees it.",
                                  "Точка останова приостанавливает подходящие запросы. Включите остановку на "
                                  "ответе, чтобы изменить то, что получит приложение, до того как оно это увидит.")});
        break;
    case Action::delay:
        hints.push_back({QStringLiteral("rule.delay"),
                         L10n::tr("2000 to 5000 ms is enough to see loaders, skeletons and timeouts in action.",
                                  "2000–5000 мс достаточно, чтобы увидеть в деле загрузчики, скелетоны и "
                                  "тайм-ауты.")});
        break;
    case Action::fail:
        hints.push_back({QStringLiteral("rule.fail"),
                         L10n::tr("Fail is the easiest way to test the offline screen and retry logic without "
                                  "turning off Wi-Fi.",
                                  "«Ошибка» — самый простой способ проверить офлайн-экран и повторные попытки, не "
                                  "выключая Wi-Fi.")});
        break;
    }
    // Added for every action, even when a method has already been picked.
    hints.push_back({QStringLiteral("rule.method"),
                     L10n::tr("Method Any matches every method. Pick one when GET and POST on the same URL should "
                              "behave differently.",
                              "Метод «Любой» подходит для всех методов. Выберите конкретный, если GET и POST на "
                              "один URL должны вести себя по-разному.")});
    return hints;
}

JSONValue NetRule::toJson() const
{
    // The keys must stay in step with fromJson(), which requires each of them: a key added there
    // alone would make all earlier saved rules unreadable. Headers are stored as the raw text the
    // rule holds, so their layout survives a round trip.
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
    // All fields are looked up before any is judged. Keys not named here are ignored, so an object
    // with extra ones still reads.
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
    // Tests presence, not content: an empty name or URL passes, a missing one refuses the rule.
    // Numbers are not checked for a sensible range, so a negative delay or a status of 0 gets
    // through.
    if (!id || !enabled || !name || !method || !url || !actionText || !status || !headers || !body || !delayMs
        || !onRequest || !onResponse || !error)
        return std::nullopt;
    // Comes after the check above, as actionText may be dereferenced only once it is known to be
    // set.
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
    // An empty array is a valid, empty list; nullopt is kept for a value that is no array or has
    // an entry that fails.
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

NetRule::Salvaged NetRule::salvageList(const JSONValue& value)
{
    // Takes the same entries as listFromJson() but survives bad ones: of three entries with a
    // broken second, it returns the first and third in order with unreadable at 1, where the
    // strict reader returns nullopt.
    Salvaged result;
    if (!value.isArray()) {
        // Set apart from the count, so a caller can tell a wrong top-level value from an empty
        // list, which also gives no rules and no unreadable entries.
        result.notAList = true;
        return result;
    }
    result.rules.reserve(size_t(value.size()));
    for (const JSONValue& item : value.toArray()) {
        if (auto rule = fromJson(item))
            result.rules.push_back(std::move(*rule));
        else
            ++result.unreadable;
    }
    return result;
}

JSONValue NetRule::listToJson(const std::vector<NetRule>& rules)
{
    // Keeps the order of the rules, disabled ones included, in the form both list readers accept.
    JSONArray items;
    items.reserve(rules.size());
    for (const NetRule& r : rules)
        items.push_back(r.toJson());
    return JSONValue(std::move(items));
}

JSONValue NetRule::wire() const
{
    // Here the header text becomes a JSON object of names and values, so the receiver need not
    // parse lines.
    JSONObject headerObject;
    for (const auto& [k, val] : HeaderText::parse(headers))
        headerObject.insert(k, val);
    // Leaves out the name and carries headers as an object, so fromJson() would refuse this form
    // on both counts; stored rules need toJson(). A disabled rule is still converted, with its
    // flag passed along.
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
