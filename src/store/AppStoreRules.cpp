#include "store/AppStore.h"

#include "e2e/TestCenter.h"
#include "link/DebugServer.h"
#include "platform/Defaults.h"

namespace mirelto {

namespace {

const QString rulesKey = QStringLiteral("mirelto.rules");

} // namespace

std::vector<NetRule> AppStore::loadRules()
{
    const auto data = Defaults::standard().data(rulesKey);
    if (!data)
        return {};
    const JSONParseResult parsed = JSONValue::parseUtf8(*data);
    if (!parsed)
        return {};
    return NetRule::listFromJson(*parsed.value).value_or(std::vector<NetRule>{});
}

void AppStore::saveRules(const std::vector<NetRule>& rules)
{
    Defaults::standard().setData(rulesKey, NetRule::listToJson(rules).toCompactJson());
}

void AppStore::setRules(std::vector<NetRule> rules)
{
    std::vector<NetRule> before = std::move(rules_);
    rules_ = std::move(rules);
    Q_EMIT rulesChanged();
    saveRules(rules_);
    broadcastRules();
    tests_->noteRules(before, rules_);
}

std::vector<JSONValue> AppStore::activeRules() const
{
    std::vector<JSONValue> list;
    list.reserve(testRules_.size() + rules_.size());
    for (const NetRule& r : testRules_)
        list.push_back(r.wire());
    for (const NetRule& r : rules_)
        list.push_back(r.wire());
    return list;
}

void AppStore::broadcastRules()
{
    const JSONValue message = JSONValue::object({{QStringLiteral("t"), QStringLiteral("rules")},
                                                 {QStringLiteral("list"), JSONValue(activeRules())}});
    for (auto it = deviceToConn_.cbegin(); it != deviceToConn_.cend(); ++it)
        server_->send(message, it.value());
}

std::optional<QString> AppStore::ruleAction(const JSONValue& message)
{
    const JSONValue* v = message.find(u"action");
    if (!v || !v->isString() || v->toString().isEmpty())
        return std::nullopt;
    return v->toString();
}

} // namespace mirelto
