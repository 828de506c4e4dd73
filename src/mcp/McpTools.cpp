/*
 * Carries out the tool calls of an agent against the application's store. The entry point resolves
 * the device filter, finds the tool's function by the position of its name, and calls it with the
 * store, the arguments and the filter. Reading tools with heavier work first select and copy what
 * they need, then return a closure that does the redaction, clipping and JSON building later. Such
 * a closure may run on another thread, so it holds copies and never a reference to the store or
 * the service. Tools that change rules or send a command act at once, before they return.
 */
#include "mcp/McpService.h"

#include "mcp/McpRedaction.h"
#include "mcp/McpText.h"
#include "performance/OverviewStats.h"
#include "store/AppStore.h"

#include <cmath>

namespace mirelto {

namespace {

using Tool = McpToolResult (*)(McpService& service, AppStore& store, const JSONValue& args,
                               const McpService::DeviceFilter& pass);

// A value of another type counts as absent, so {"id": 5} gives nothing here. An empty string does
// count as given, and callers that need text test for it separately.
std::optional<QString> stringArg(const JSONValue& args, QStringView key)
{
    const JSONValue* v = args.find(key);
    if (!v || !v->isString())
        return std::nullopt;
    return v->toString();
}

// A number argument as a whole number, truncated toward zero and held
// within what a 64-bit integer can carry.
std::optional<qint64> wholeArg(const JSONValue& args, QStringView key)
{
    // Fractions go toward zero: 2.9 becomes 2 and -0.5 becomes 0.
    const JSONValue* v = args.find(key);
    if (!v || !v->isNumber())
        return std::nullopt;
    const double t = std::trunc(v->toDouble());
    // Converting a double beyond the range of the integer type is undefined, so large values are
    // caught before the cast. The bound lies a little below the true maximum of about 9.223e18,
    // which keeps every value that passes both tests convertible.
    if (t >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (t <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(t);
}

// Only a JSON boolean counts. The string "true" or the number 1 is treated as if the argument were
// absent.
std::optional<bool> boolArg(const JSONValue& args, QStringView key)
{
    const JSONValue* v = args.find(key);
    if (!v || !v->isBool())
        return std::nullopt;
    return v->toBool();
}

// An argument as plain text, for messages: a string as it is, a number by its
// digits, anything else as compact JSON, nothing when absent.
QString argText(const JSONValue& args, QStringView key)
{
    const JSONValue* v = args.find(key);
    if (!v)
        return {};
    if (v->isString())
        return v->toString();
    if (v->isNumber())
        return v->numberText();
    return QString::fromUtf8(v->toCompactJson());
}

// Keeps the key in the result even without a text, holding a default-made JSONValue.
JSONValue optionalText(const std::optional<QString>& text)
{
    return text ? JSONValue(*text) : JSONValue();
}

// Returns the last `limit` matches in list order. It walks back from the end so that it can stop
// early, collects pointers so that only the chosen entries are copied, then reverses them. With
// six matching rows 0 to 5 and a limit of 2 it collects 5 and 4 and returns 4, 5. A limit of 0
// returns nothing.
template <typename T, typename P>
std::vector<T> lastMatching(const CappedList<T>& list, P&& pred, qint64 limit)
{
    std::vector<const T*> kept;
    // The row is signed: for an empty list it starts at -1 and the loop does not run.
    for (qsizetype row = list.size() - 1; row >= 0 && qint64(kept.size()) < limit; --row) {
        if (pred(list[row]))
            kept.push_back(&list[row]);
    }
    std::vector<T> out;
    out.reserve(kept.size());
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        out.push_back(**it);
    return out;
}

// What a request summary needs, without headers or bodies.
NetEntry slim(const NetEntry& e)
{
    // summary() reads its fields from this copy in listRequests, so a field added there has to be
    // copied here too. Otherwise list_requests would show its default value while get_request,
    // which copies the whole entry, shows the real one.
    NetEntry s;
    s.id = e.id;
    s.device = e.device;
    s.method = e.method;
    s.url = e.url;
    s.started = e.started;
    s.status = e.status;
    s.durationMs = e.durationMs;
    s.size = e.size;
    s.error = e.error;
    s.done = e.done;
    s.rule = e.rule;
    s.operation = e.operation;
    return s;
}

// Does no redaction of its own; callers pass headers that have already been through McpRedaction.
JSONValue headerObject(const HeaderMap& headers)
{
    std::vector<JSONObject::Member> members;
    members.reserve(headers.size());
    for (const auto& [name, value] : headers)
        members.emplace_back(name, JSONValue(value));
    return JSONValue(JSONObject::fromMembers(std::move(members)));
}

// Ignores the device filter and includes devices that are no longer connected, marked by
// "connected". The list is built at once rather than in a closure.
McpToolResult listDevices(McpService&, AppStore& store, const JSONValue&, const McpService::DeviceFilter&)
{
    JSONArray out;
    for (const Device& d : store.devices()) {
        out.push_back(JSONValue::object({{"id", uuidText(d.id)},
                                         {"app", d.app},
                                         {"platform", d.platform},
                                         {"os", d.os},
                                         {"model", d.model},
                                         {"reactNative", d.rn},
                                         {"sdk", d.sdk},
                                         {"connected", d.connected}}));
    }
    return McpToolResult::value(JSONValue(std::move(out)));
}

// Where the limit is applied depends on the search. Without a search text it is applied while
// copying. With one, every entry that passes device and level is copied, because only the later
// text search can tell which messages count toward the limit.
McpToolResult getLogs(McpService& service, AppStore& store, const JSONValue& args, const McpService::DeviceFilter& pass)
{
    // Lower-cased so that "WARN" finds entries stored as "warn"; the stored level is compared as
    // it is and must match in full.
    const QString level = stringArg(args, u"level").value_or(QString()).toLower();
    const QString search = stringArg(args, u"search").value_or(QString()).toLower();
    const qint64 limit = McpService::limit(args, 100, 1000);
    // Read now because the closure must not touch the service. A change of the setting after this
    // point does not affect this call.
    const bool redact = service.redact();
    // The cheap filters here; the text search, which lower-cases every
    // message, runs with the rest off the main thread.
    std::vector<LogEntry> logs;
    const auto& all = store.logs();
    if (search.isEmpty()) {
        logs = lastMatching(all, [&](const LogEntry& e) { return pass(e.device) && (level.isEmpty() || e.level == level); },
                            limit);
    } else {
        // Stopping at the limit here could lose hits: if the newest 100 entries do not contain the
        // text, older ones that do must still be found.
        for (const LogEntry& e : all) {
            if (pass(e.device) && (level.isEmpty() || e.level == level))
                logs.push_back(e);
        }
    }
    return McpToolResult::later([logs = std::move(logs), search, limit, redact] {
        std::vector<const LogEntry*> kept;
        // Walks from the newest entry back, as lastMatching does. Without a search text the copies
        // are already within the limit, so all of them pass.
        for (auto it = logs.rbegin(); it != logs.rend() && qint64(kept.size()) < limit; ++it) {
            if (search.isEmpty() || it->message.toLower().contains(search))
                kept.push_back(&*it);
        }
        JSONArray out;
        out.reserve(kept.size());
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
            const LogEntry& e = **it;
            // Redaction comes before clipping so that it sees the whole message, not one cut off
            // in the middle of something it would have recognised.
            out.push_back(JSONValue::object({{"time", McpService::iso(e.date)},
                                             {"level", e.level},
                                             {"source", e.source.isEmpty() ? QStringLiteral("js") : e.source},
                                             {"message", McpService::clip(McpRedaction::text(e.message, redact))}}));
        }
        return JSONValue(std::move(out));
    });
}

// Unlike getLogs, this applies the text search before returning, so the scan can stop at the limit
// and at most 500 entries are copied, each without headers and bodies.
McpToolResult listRequests(McpService& service, AppStore& store, const JSONValue& args,
                           const McpService::DeviceFilter& pass)
{
    const QString search = stringArg(args, u"search").value_or(QString()).toLower();
    const QString method = stringArg(args, u"method").value_or(QString()).toUpper();
    const bool failed = boolArg(args, u"failed").value_or(false);
    const qint64 limit = McpService::limit(args, 50, 500);
    const bool redact = service.redact();
    std::vector<NetEntry> kept;
    {
        // Holds pointers into the store's list, which are good only while the list is unchanged.
        // The block ends their life before the closure is made.
        std::vector<const NetEntry*> found;
        const auto& all = store.requests();
        for (qsizetype row = all.size() - 1; row >= 0 && qint64(found.size()) < limit; --row) {
            const NetEntry& e = all[row];
            if (!pass(e.device))
                continue;
            // A hit in either the URL or the operation name is enough. A missing operation reads
            // as empty text, which cannot contain a search text that is not empty.
            if (!search.isEmpty() && !e.url.toLower().contains(search)
                && !e.operation.value_or(QString()).toLower().contains(search))
                continue;
            // The argument was upper-cased above, so "post" finds entries stored as "POST".
            if (!method.isEmpty() && e.method != method)
                continue;
            // Keeps an entry with an error text or a status of 400 or more: 404 stays, 302 goes. A
            // request still waiting, with neither, is left out.
            if (failed && !e.error && !(e.status && *e.status >= 400))
                continue;
            found.push_back(&e);
        }
        // The scan ran from newest to oldest; reading it backwards restores newest last.
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            kept.push_back(slim(**it));
    }
    return McpToolResult::later([kept = std::move(kept), redact] {
        JSONArray out;
        out.reserve(kept.size());
        for (const NetEntry& e : kept)
            out.push_back(McpService::summary(e, redact));
        return JSONValue(std::move(out));
    });
}

McpToolResult getRequest(McpService& service, AppStore& store, const JSONValue& args, const McpService::DeviceFilter&)
{
    const std::optional<QString> id = stringArg(args, u"id");
    const NetEntry* found = nullptr;
    if (id) {
        // The id must match exactly. The search starts at the oldest entry, so if two shared an id
        // the older one would be returned.
        for (const NetEntry& e : store.requests()) {
            if (e.id == *id) {
                found = &e;
                break;
            }
        }
    }
    // The message is built with argText rather than from `id`, so an id of the wrong type still
    // appears in it: {"id": 5} gives "No request with id 5".
    if (!found)
        return McpToolResult::failure(QStringLiteral("No request with id ") + argText(args, u"id"));
    const bool redact = service.redact();
    // Copies the entry with its bodies, since the pointer into the store may no longer be valid
    // when the closure runs.
    return McpToolResult::later([e = *found, redact] {
        // Starts from the same short form list_requests gives, then adds headers and bodies to it.
        // As elsewhere, bodies are redacted in full before they are cut.
        JSONValue out = McpService::summary(e, redact);
        out.insert(QStringLiteral("requestHeaders"), headerObject(McpRedaction::headers(e.requestHeaders, redact)));
        out.insert(QStringLiteral("requestBody"), McpService::clip(McpRedaction::text(e.requestBody, redact)));
        out.insert(QStringLiteral("responseHeaders"), headerObject(McpRedaction::headers(e.responseHeaders, redact)));
        out.insert(QStringLiteral("responseBody"), McpService::clip(McpRedaction::text(e.responseBody, redact)));
        return out;
    });
}

McpToolResult getErrors(McpService& service, AppStore& store, const JSONValue& args, const McpService::DeviceFilter& pass)
{
    // A missing or non-positive limit gives 20, and larger ones are held to 200.
    std::vector<ErrorEntry> kept =
        lastMatching(store.errors(), [&](const ErrorEntry& e) { return pass(e.device); }, McpService::limit(args, 20, 200));
    const bool redact = service.redact();
    return McpToolResult::later([kept = std::move(kept), redact] {
        JSONArray out;
        for (const ErrorEntry& e : kept) {
            out.push_back(JSONValue::object({{"time", McpService::iso(e.date)},
                                             {"kind", e.kind},
                                             {"name", e.name},
                                             {"message", McpRedaction::text(e.message, redact)},
                                             {"stack", McpService::clip(e.stack)}}));
        }
        return JSONValue(std::move(out));
    });
}

McpToolResult getState(McpService& service, AppStore& store, const JSONValue& args, const McpService::DeviceFilter& pass)
{
    // A store name must match exactly, including case, unlike the search arguments of other tools.
    // It narrows both the state trees and the actions.
    const QString only = stringArg(args, u"store").value_or(QString());
    std::vector<std::pair<QString, JSONValue>> trees;
    for (const auto& [device, stores] : store.states()) {
        if (!pass(device))
            continue;
        for (const auto& [name, tree] : stores) {
            if (only.isEmpty() || only == name)
                trees.emplace_back(name, tree);
        }
    }
    // Zero is a valid request here and returns no actions, which is why McpService::limit, where
    // zero means the default, is not used. A value of -5 becomes 0 and 250 becomes 100.
    const qint64 n = std::clamp<qint64>(wholeArg(args, u"actions").value_or(10), 0, 100);
    std::vector<StateAction> actions = lastMatching(
        store.actions(), [&](const StateAction& a) { return pass(a.device) && (only.isEmpty() || a.store == only); }, n);
    const bool redact = service.redact();
    // The trees and actions are copied with the setting as it was, so walking large states to
    // redact them happens in the closure.
    return McpToolResult::later([trees = std::move(trees), actions = std::move(actions), redact] {
        JSONObject stores;
        for (const auto& [name, tree] : trees)
            stores.insert(name, redact ? McpRedaction::json(tree) : tree);
        JSONArray list;
        for (const StateAction& a : actions) {
            list.push_back(JSONValue::object({{"time", McpService::iso(a.date)},
                                              {"store", a.store},
                                              {"type", a.type},
                                              {"action", redact ? McpRedaction::json(a.action) : a.action},
                                              {"ms", a.ms}}));
        }
        return JSONValue::object({{"stores", JSONValue(std::move(stores))}, {"actions", JSONValue(std::move(list))}});
    });
}

McpToolResult getStorage(McpService& service, AppStore& store, const JSONValue& args, const McpService::DeviceFilter& pass)
{
    // The search applies to the keys, not to the stored values. A storage without a matching key
    // still appears, as an empty object, so the agent can see that it exists.
    const QString search = stringArg(args, u"search").value_or(QString()).toLower();
    std::vector<std::pair<QString, std::map<QString, QString>>> storages;
    for (const auto& [device, named] : store.storages()) {
        if (!pass(device))
            continue;
        for (const auto& [name, items] : named)
            storages.emplace_back(name, items);
    }
    const bool redact = service.redact();
    return McpToolResult::later([storages = std::move(storages), search, redact] {
        JSONObject out;
        for (const auto& [name, items] : storages) {
            // The items come from a std::map and are visited in key order. Skipping some keeps
            // that order, which fromSortedMembers needs by its name.
            std::vector<JSONObject::Member> members;
            for (const auto& [key, value] : items) {
                if (!search.isEmpty() && !key.toLower().contains(search))
                    continue;
                // With redaction on, a key that looks sensitive hides the whole value whatever it
                // contains. Other values have only the matching parts of their text replaced.
                const bool secret = redact && McpRedaction::sensitiveKey().match(key).hasMatch();
                members.emplace_back(key, secret ? McpRedaction::redacted()
                                                 : McpService::clip(McpRedaction::text(value, redact)));
            }
            out.insert(name, JSONValue(JSONObject::fromSortedMembers(std::move(members))));
        }
        return JSONValue(std::move(out));
    });
}

// Copies every request of the chosen devices without a limit, since the totals have to cover all
// of them. The statistics are then worked out in the closure.
McpToolResult getOverview(McpService& service, AppStore& store, const JSONValue&, const McpService::DeviceFilter& pass)
{
    std::vector<NetEntry> entries;
    for (const NetEntry& e : store.requests()) {
        if (pass(e.device))
            entries.push_back(e);
    }
    const bool redact = service.redact();
    // The time is fixed when the call is made, not when the closure runs, so it belongs to the
    // same moment as the copied requests. The device list is passed whole; only the requests are
    // filtered.
    return McpToolResult::later(
        [entries = std::move(entries), devices = store.devices(), now = QDateTime::currentDateTimeUtc(), redact] {
            const OverviewStats stats(entries, devices, now);
            JSONArray statuses;
            for (const auto& [key, count] : stats.statuses)
                statuses.push_back(JSONValue::object({{"status", key}, {"count", count}}));
            JSONArray domains;
            for (const OverviewRank& r : stats.domains)
                domains.push_back(JSONValue::object({{"domain", r.name}, {"requests", r.count}, {"bytes", r.bytes}}));
            JSONArray slowest;
            for (const NetEntry& e : stats.slowest)
                slowest.push_back(McpService::summary(e, redact));
            // The average is optional in the statistics, and without one the key holds a
            // default-made JSONValue rather than a misleading zero.
            return JSONValue::object({{"requests", stats.requests},
                                      {"pending", stats.pending},
                                      {"errors", stats.errors},
                                      {"avgMs", stats.avgMs ? JSONValue(*stats.avgMs) : JSONValue()},
                                      {"uploadBytes", stats.up},
                                      {"downloadBytes", stats.down},
                                      {"statuses", JSONValue(std::move(statuses))},
                                      {"topDomains", JSONValue(std::move(domains))},
                                      {"slowest", JSONValue(std::move(slowest))}});
        });
}

// Builds its value at once. It gives one navigator entry for each device that passes the filter
// and has a snapshot.
McpToolResult getNavigation(McpService&, AppStore& store, const JSONValue&, const McpService::DeviceFilter& pass)
{
    JSONArray navigators;
    for (const auto& [device, snapshot] : store.navs()) {
        if (!pass(device))
            continue;
        JSONArray path;
        for (const QString& screen : snapshot.path)
            path.push_back(JSONValue(screen));
        navigators.push_back(JSONValue::object({{"path", JSONValue(std::move(path))}, {"error", snapshot.error}}));
    }
    JSONArray recent;
    // The loop runs over the temporary vector that lastMatching returns; the range-based for keeps
    // it alive until the loop ends. The count of 20 is fixed and no argument changes it.
    for (const NavEvent& e : lastMatching(store.navEvents(), [&](const NavEvent& e) { return pass(e.device); }, 20))
        recent.push_back(JSONValue::object({{"time", McpService::iso(e.date)}, {"from", e.from}, {"to", e.to}}));
    return McpToolResult::value(
        JSONValue::object({{"navigators", JSONValue(std::move(navigators))}, {"recent", JSONValue(std::move(recent))}}));
}

// Keeps the store's order, which is the order in which rules are matched. Headers, body and error
// text of a rule are not part of the list.
McpToolResult listRules(McpService&, AppStore& store, const JSONValue&, const McpService::DeviceFilter&)
{
    JSONArray out;
    for (const NetRule& r : store.rules()) {
        out.push_back(JSONValue::object({{"id", r.id},
                                         {"enabled", r.enabled},
                                         {"name", r.name},
                                         {"action", NetRule::rawValue(r.action)},
                                         {"method", r.method},
                                         {"url", r.url},
                                         {"status", r.status},
                                         {"delayMs", r.delayMs}}));
    }
    return McpToolResult::value(JSONValue(std::move(out)));
}

// Both checks come before anything is changed, so a refused call leaves the rules as they were.
McpToolResult createRule(McpService&, AppStore& store, const JSONValue& args, const McpService::DeviceFilter&)
{
    const std::optional<QString> actionText = stringArg(args, u"action");
    const std::optional<NetRule::Action> action = actionText ? NetRule::actionFromRaw(*actionText) : std::nullopt;
    // An absent, mistyped or unknown action gives the same message as breakpoint, which is a known
    // action but one that agents may not create.
    if (!action || *action == NetRule::Action::breakpoint)
        return McpToolResult::failure(QStringLiteral("action must be mock, delay or fail"));
    const QString url = stringArg(args, u"url").value_or(QString());
    if (url.isEmpty())
        return McpToolResult::failure(QStringLiteral("url is required"));
    NetRule rule = NetRule::make();
    rule.action = *action;
    rule.url = url;
    const QString method = stringArg(args, u"method").value_or(QString());
    rule.method = method.isEmpty() ? QStringLiteral("*") : method.toUpper();
    const QString name = stringArg(args, u"name").value_or(QString());
    // Without a name the rule is labelled from its action and URL: mock with /users becomes "AI ·
    // mock /users".
    rule.name = name.isEmpty() ? QStringLiteral("AI · ") + NetRule::rawValue(*action) + u' ' + url : name;
    rule.status = wholeArg(args, u"status").value_or(200);
    // Tests whether the text was given, not whether it is empty: an empty string replaces what
    // NetRule::make() set, while an absent argument leaves it. The same holds for body and error.
    if (const auto headers = stringArg(args, u"headers"))
        rule.headers = *headers;
    if (const auto body = stringArg(args, u"body"))
        rule.body = *body;
    if (const auto error = stringArg(args, u"error"))
        rule.error = *error;
    // The default depends on the action: 2000 for delay and 0 for mock and fail. A given number is
    // stored for every action.
    rule.delayMs = wholeArg(args, u"delayMs").value_or(*action == NetRule::Action::delay ? 2000 : 0);
    // Rules are replaced as a whole list through setRules, not edited in place. The new rule goes
    // last, so existing rules come before it in match order.
    std::vector<NetRule> rules = store.rules();
    rules.push_back(rule);
    store.setRules(std::move(rules));
    // Returns the id, which delete_rule needs, and the number of rules read back from the store
    // after the change.
    return McpToolResult::value(JSONValue::object({{"created", rule.id}, {"rules", qint64(store.rules().size())}}));
}

McpToolResult deleteRule(McpService&, AppStore& store, const JSONValue& args, const McpService::DeviceFilter&)
{
    const std::optional<QString> id = stringArg(args, u"id");
    std::vector<NetRule> rules = store.rules();
    // Without a usable id nothing is erased and the count is 0, the same result as for an unknown
    // id. Both end in the failure below, before setRules is called.
    const auto removed = id ? std::erase_if(rules, [&](const NetRule& r) { return r.id == *id; }) : 0;
    if (removed == 0)
        return McpToolResult::failure(QStringLiteral("No rule with id ") + argText(args, u"id"));
    store.setRules(std::move(rules));
    return McpToolResult::value(JSONValue::object({{"deleted", *id}}));
}

McpToolResult runCommand(McpService&, AppStore& store, const JSONValue& args, const McpService::DeviceFilter&)
{
    const auto& devices = store.devices();
    // Also true when there are no devices at all. This check comes first, so a call without a name
    // is told about the missing connection while no app is connected.
    if (std::none_of(devices.begin(), devices.end(), [](const Device& d) { return d.connected; }))
        return McpToolResult::failure(QStringLiteral("No connected app"));
    const QString name = stringArg(args, u"name").value_or(QString());
    if (name.isEmpty())
        return McpToolResult::failure(QStringLiteral("name is required"));
    // The command goes to the focus device, which may be one that is not
    // connected while another is.
    if (!store.run(name, stringArg(args, u"arg").value_or(QString())))
        return McpToolResult::failure(QStringLiteral("No connected app"));
    // Reports only that the store took the command; no result from the app is awaited.
    return McpToolResult::value(JSONValue::object({{"sent", name}}));
}

// Indexed by a tool's position in toolNames(), so the order must equal that of the catalogue:
// get_request is entry 3 in both. The compiler cannot notice a swap, because all functions have
// the same type.
const Tool tools[] = {listDevices, getLogs, listRequests, getRequest, getErrors, getState, getStorage,
                      getOverview, getNavigation, listRules, createRule, deleteRule, runCommand};

} // namespace

McpToolResult McpService::run(const QString& name, const JSONValue& arguments)
{
    // The store is held weakly, so it is null before attach() and again once the store has been
    // destroyed.
    AppStore* store = this->store();
    if (!store)
        return McpToolResult::failure(QStringLiteral("MirelTo is starting"));
    // Worked out once for every call, so each tool receives the same meaning of "device"; tools
    // without that argument ignore it.
    const DeviceFilter pass = devices(arguments, *store);
    // Names are compared exactly, including case. The test for -1 below guards the array access.
    const qsizetype index = toolNames().indexOf(name);
    if (index < 0)
        return McpToolResult::failure(QStringLiteral("Unknown tool ") + name);
    return tools[index](*this, *store, arguments, pass);
}

// Without a query the filter passes every id, even one no longer in the device list. With a query
// it passes only the ids found here. A query that matches no device therefore gives empty results,
// not a failure.
McpService::DeviceFilter McpService::devices(const JSONValue& arguments, const AppStore& store)
{
    DeviceFilter filter;
    const QString query = stringArg(arguments, u"device").value_or(QString()).toLower();
    if (query.isEmpty())
        return filter;
    filter.all = false;
    for (const Device& d : store.devices()) {
        // The id has to match in full, without braces, while part of the app or model name is
        // enough. Several devices can match: "shop" selects each one whose app name contains it.
        if (d.id.toString(QUuid::WithoutBraces).toLower() == query || d.app.toLower().contains(query)
            || d.model.toLower().contains(query))
            filter.ids.insert(d.id);
    }
    return filter;
}

// With a fallback of 100 and a maximum of 1000, 5000 gives 1000, while 0, -3 and a missing value
// give 100. So does 0.5, which is truncated to 0 first.
qint64 McpService::limit(const JSONValue& arguments, qint64 fallback, qint64 maximum)
{
    const std::optional<qint64> v = wholeArg(arguments, u"limit");
    if (!v || *v <= 0)
        return fallback;
    return std::min(*v, maximum);
}

QString McpService::clip(const QString& text)
{
    // A quick test in UTF-16 units. A character takes at least one unit, so a text this short
    // cannot hold too many and needs no scan.
    if (text.size() <= clipLength)
        return text;
    qsizetype total = 0;
    const QString kept = McpText::prefix(text, clipLength, &total);
    // Long in units does not mean long in characters: 25000 units may form 15000 characters, and
    // such a text stays whole. A text of 20005 plain letters is cut and ends with "… [5 more
    // characters]".
    if (total <= clipLength)
        return text;
    return kept + QStringLiteral("… [") + QString::number(total - clipLength) + QStringLiteral(" more characters]");
}

QString McpService::iso(const QDateTime& date)
{
    // The "Z" is only literal text in the format, so the conversion to UTC has to come first.
    // 14:30:05.900 at two hours ahead of UTC reads 12:30:05Z. An invalid date gives an empty
    // string.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// Shared by list_requests, get_request and the slowest list of get_overview, so a change here
// shows in all three. Absent optional values keep their keys, and "pending" is the opposite of the
// stored done flag.
JSONValue McpService::summary(const NetEntry& e, bool redact)
{
    return JSONValue::object({{"id", e.id},
                              {"method", e.method},
                              {"url", McpRedaction::url(e.url, redact)},
                              {"status", e.status ? JSONValue(*e.status) : JSONValue()},
                              {"durationMs", e.durationMs ? JSONValue(*e.durationMs) : JSONValue()},
                              {"size", e.size ? JSONValue(*e.size) : JSONValue()},
                              {"error", optionalText(e.error)},
                              {"pending", !e.done},
                              {"rule", optionalText(e.rule)},
                              {"graphql", optionalText(e.operation)},
                              {"started", iso(e.started)}});
}

} // namespace mirelto
