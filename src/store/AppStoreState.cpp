/*
 * Takes in the messages by which an app reports its state trees and the actions it handled. Whole
 * trees are kept per device and name, and a patch builds on the stored tree of the same name, so
 * it has effect only once that tree has arrived. Actions go to a list of their own and leave the
 * trees untouched.
 */
#include "store/AppStore.h"

#include "store/IntakeReading.h"

namespace mirelto {

using Wire::text;
using Wire::textIfGiven;

void AppStore::takeState(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> name = textIfGiven(message.find(u"name"));
    if (!name)
        return;
    // The first state of a device creates its store with statesPerDevice; later ones reuse it.
    states_.try_emplace(device, statesPerDevice).first->second.put(*name, message.value(u"value"));
    Q_EMIT statesChanged(device);
}

void AppStore::takeStatePatch(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> name = textIfGiven(message.find(u"name"));
    const std::optional<JSONArray> ops = detail::objectList(message.find(u"ops"));
    if (!name || !ops)
        return;
    const auto stores = states_.find(device);
    const JSONValue* base = stores == states_.end() ? nullptr : stores->second.find(*name);
    if (!base) {
        // Without a base the patch means nothing; the app sends a whole tree.
        send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("state.refresh")}}), device);
        return;
    }
    // The ops edit a copy, each working on the result of the one before, and the stored tree is
    // replaced once, after the last.
    JSONValue tree = *base;
    for (const JSONValue& op : *ops) {
        const QStringList path = Wire::strings(op.find(u"p"));
        // An empty path replaces the whole tree and so discards the effect of earlier ops. For
        // other paths the mere presence of "d" selects removal, whatever its value.
        if (path.isEmpty())
            tree = op.value(u"v");
        else if (op.contains(u"d"))
            tree = tree.updating(path, std::nullopt);
        else
            tree = tree.updating(path, op.value(u"v"));
    }
    stores->second.put(*name, std::move(tree));
    Q_EMIT statesChanged(device);
}

void AppStore::takeAction(const QUuid& device, const JSONValue& message)
{
    const JSONValue action = message.value(u"action");
    std::vector<StateChange> changes;
    // Without a usable diff the action is still recorded, with no changes.
    const JSONArray diff = detail::objectList(message.find(u"diff")).value_or(JSONArray{});
    changes.reserve(diff.size());
    for (const JSONValue& element : diff) {
        StateChange c;
        c.id = qint64(changes.size());
        c.path = Wire::strings(element.find(u"p")).join(u'.');
        if (const JSONValue* old = element.find(u"o"))
            c.oldValue = *old;
        // A removal leaves newValue absent, which keeps it distinct from a change to null.
        if (!element.contains(u"d"))
            c.newValue = element.value(u"v");
        changes.push_back(std::move(c));
    }
    actions_.append(StateAction::make(device, text(message, u"name", QStringLiteral("redux")), date(message.find(u"ts")),
                                      StateAction::typeOf(action), action, Wire::number(message, u"ms", 0),
                                      std::move(changes), Wire::boolean(message, u"more")));
}

} // namespace mirelto
