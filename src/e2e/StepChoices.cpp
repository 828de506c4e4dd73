/*
 * Supplies the step form with its choices, from fixed tables or from what the store holds for the
 * focused device. The lookups that take the store first ask for the focus device, then find its
 * entry by device id, and answer an empty list when either is absent. For screens and testIDs the
 * entry then goes to the overload that walks its tree, keeping the first of equal names.
 */
#include "e2e/StepChoices.h"

#include "api/JSONPath.h"
#include "store/AppStore.h"

#include <QSet>

#include <algorithm>

namespace mirelto::StepChoices {

const QStringList& methods()
{
    static const QStringList list = {"*", "GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"};
    return list;
}

const QStringList& levels()
{
    static const QStringList list = {"", "log", "info", "warn", "error", "debug"};
    return list;
}

QStringList screens(const NavSnapshot& nav)
{
    // Depth first, parents before children, with an explicit stack: a
    // navigation tree as deep as the parser allows must not exhaust ours.
    QStringList out;
    QSet<QString> seen;
    std::vector<const NavRoute*> stack;
    // Pushed in reverse because the stack gives back the last entry first: routes A, B go on as B,
    // A and are visited as A, B.
    for (auto it = nav.routes.rbegin(); it != nav.routes.rend(); ++it)
        stack.push_back(&*it);
    while (!stack.empty()) {
        const NavRoute* route = stack.back();
        stack.pop_back();
        // An unnamed or repeated route adds no entry, but its children are still walked below.
        if (!route->name.isEmpty() && !seen.contains(route->name)) {
            seen.insert(route->name);
            out << route->name;
        }
        for (auto it = route->children.rbegin(); it != route->children.rend(); ++it)
            stack.push_back(&*it);
    }
    return out;
}

QStringList screens(const AppStore& store)
{
    const std::optional<Device> device = store.focusDevice();
    if (!device)
        return {};
    const auto it = store.navs().find(device->id);
    return it == store.navs().end() ? QStringList() : screens(it->second);
}

std::vector<CommandInfo> commands(const AppStore& store)
{
    const std::optional<Device> device = store.focusDevice();
    if (!device)
        return {};
    const auto it = store.commands().find(device->id);
    return it == store.commands().end() ? std::vector<CommandInfo>() : it->second;
}

QString commandTitle(const CommandInfo& command)
{
    return command.title + QStringLiteral(" \u00B7 ") + command.name;
}

QStringList testIDs(const LayoutNode& root)
{
    QStringList out;
    QSet<QString> seen;
    std::vector<const LayoutNode*> stack{&root};
    while (!stack.empty()) {
        const LayoutNode* node = stack.back();
        stack.pop_back();
        if (node->props.isObject()) {
            const JSONValue* id = node->props.find(u"testID");
            if (id && id->isString() && !id->toString().isEmpty() && !seen.contains(id->toString())) {
                seen.insert(id->toString());
                out << id->toString();
            }
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(&*it);
    }
    // Code-point order, not the locale's; UTF-16 order would put U+E000 to
    // U+FFFF after the characters beyond U+FFFF.
    std::vector<std::pair<QList<uint>, QString>> keyed;
    keyed.reserve(size_t(out.size()));
    // Both arguments are evaluated before the pair is built, so the key is read from the text
    // before the text is moved.
    for (QString& id : out)
        keyed.emplace_back(id.toUcs4(), std::move(id));
    // U+1F600 starts with the unit 0xD83D, below 0xE000, yet as a code point it sorts after
    // U+E000.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.clear();
    for (auto& [key, id] : keyed)
        out << std::move(id);
    return out;
}

QStringList testIDs(const AppStore& store)
{
    const std::optional<Device> device = store.focusDevice();
    if (!device)
        return {};
    const auto it = store.layouts().find(device->id);
    // A stored layout may have no root, and the root is dereferenced next.
    if (it == store.layouts().end() || !it->second.root)
        return {};
    return testIDs(*it->second.root);
}

bool plainBody(const QString& body)
{
    if (body.isEmpty() || JSONValue::parse(body))
        return false;
    const JSONValue value = JSONPath::expected(body);
    // Comparing with the body itself turns down a string that the reading changed.
    return value.isString() && value.toString() == body;
}

} // namespace mirelto::StepChoices
