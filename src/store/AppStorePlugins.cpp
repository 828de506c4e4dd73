/*
 * Takes in what an app's plugins and commands report: plugin descriptions, event rows, a latest
 * value per plugin, command lists and command results. Each message is matched to its plugin by id
 * and dropped if it has none, and at most pluginsPerDevice ids are held per device in each store,
 * so a peer cannot grow them by inventing names. Descriptions stay in a vector in order of
 * arrival, while pluginIndex_ maps ids to positions in it and is rebuilt by pluginAt when the two
 * disagree.
 */
#include "store/AppStore.h"

#include "store/IntakeReading.h"

namespace mirelto {

using Wire::text;
using Wire::textIfGiven;

namespace {

// A list of texts; an array holding anything else counts as absent.
QStringList textList(const JSONValue* value)
{
    QStringList out;
    if (!value || !value->isArray())
        return out;
    for (const JSONValue& element : value->toArray()) {
        if (!element.isString())
            return {};
        out.append(element.toString());
    }
    return out;
}

} // namespace

void AppStore::takePlugin(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> id = nameIfGiven(message.find(u"id"));
    if (!id)
        return;
    PluginInfo info;
    info.id = *id;
    info.title = text(message, u"title", *id);
    info.icon = text(message, u"icon");
    info.columns = textList(message.find(u"columns"));
    info.actions = detail::commandInfos(message.find(u"actions"));
    std::vector<PluginInfo>& list = plugins_[device];
    if (const qsizetype at = pluginAt(device, *id); at >= 0) {
        // A plugin announced again is replaced in place, so it keeps its position and its index
        // entry stays right, even when the list is full.
        list[size_t(at)] = std::move(info);
    } else if (qsizetype(list.size()) < pluginsPerDevice) {
        // The position is the size before the push: with three plugins held, the new one gets
        // index 3. Inserting after the push would point one past the end.
        pluginIndex_[device].insert(*id, qsizetype(list.size()));
        list.push_back(std::move(info));
    } else {
        return;
    }
    Q_EMIT pluginsChanged(device);
}

qsizetype AppStore::pluginAt(const QUuid& device, const QString& id) const
{
    const auto list = plugins_.find(device);
    if (list == plugins_.end())
        return -1;
    const std::vector<PluginInfo>& plugins = list->second;
    QHash<QString, qsizetype>& index = pluginIndex_[device];
    // Differing sizes show that the list changed without the index, or that the index was cleared,
    // so it is rebuilt from the list. Equal sizes prove less, which is why a hit is compared with
    // the actual element below.
    if (size_t(index.size()) != plugins.size()) {
        index.clear();
        for (size_t i = 0; i < plugins.size(); ++i)
            index.insert(plugins[i].id, qsizetype(i));
    }
    const auto hit = index.constFind(id);
    if (hit == index.constEnd())
        return -1;
    if (size_t(*hit) < plugins.size() && plugins[size_t(*hit)].id == id)
        return *hit;
    // Out of step with the list: found the slow way this once, and the index
    // is made again on the next use.
    index.clear();
    const auto it = std::find_if(plugins.begin(), plugins.end(), [&](const PluginInfo& p) { return p.id == id; });
    return it == plugins.end() ? -1 : qsizetype(it - plugins.begin());
}

const PluginInfo* AppStore::plugin(const QUuid& device, const QString& id) const
{
    const qsizetype at = pluginAt(device, id);
    // The pointer leads into the device's vector, so it must not be kept across a later
    // takePlugin, which may reallocate or overwrite the element.
    return at < 0 ? nullptr : &plugins_.at(device)[size_t(at)];
}

void AppStore::takePluginEvent(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> id = nameIfGiven(message.find(u"id"));
    if (!id)
        return;
    auto& perPlugin = pluginEvents_[device];
    // The limit stops new ids only; a plugin that already has rows goes on receiving them. The id
    // need not belong to an announced plugin.
    if (!perPlugin.contains(*id) && qsizetype(perPlugin.size()) >= pluginsPerDevice)
        return;
    std::vector<PluginEvent>& rows = perPlugin[*id];
    rows.push_back(PluginEvent::make(device, date(message.find(u"ts")), message.value(u"row")));
    if (qsizetype(rows.size()) > pluginEventsCap)
        rows.erase(rows.begin(), rows.end() - pluginEventsCap);
    Q_EMIT pluginEventsChanged(device);
}

void AppStore::takePluginData(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> id = nameIfGiven(message.find(u"id"));
    if (!id)
        return;
    auto& data = pluginData_[device];
    if (!data.contains(*id) && qsizetype(data.size()) >= pluginsPerDevice)
        return;
    // Holds just the latest value per plugin; nothing of the earlier one remains.
    data.insert_or_assign(*id, message.value(u"value"));
    Q_EMIT pluginDataChanged(device);
}

void AppStore::takePluginClear(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> id = nameIfGiven(message.find(u"id"));
    if (!id)
        return;
    const auto rows = pluginEvents_.find(device);
    // Only the event rows go; the plugin's description and its data value stay. The signal is left
    // out when there was nothing to erase.
    if (rows != pluginEvents_.end() && rows->second.erase(*id) > 0)
        Q_EMIT pluginEventsChanged(device);
}

void AppStore::takeCommands(const QUuid& device, const JSONValue& message)
{
    commands_[device] = detail::commandInfos(message.find(u"list"));
    Q_EMIT commandsChanged(device);
}

void AppStore::takeResult(const QUuid& device, const JSONValue& message)
{
    const QString name = text(message, u"name");
    const std::optional<double> okFlag = Wire::numberIfGiven(message.find(u"ok"));
    // Without a number in ok the result counts as a success; a 0 turns the log line into an error.
    const bool ok = okFlag ? *okFlag != 0 : true;
    const QString detail = text(message, u"msg");
    QString line = QStringLiteral("▸ ") + name;
    if (!detail.isEmpty())
        line += QStringLiteral(": ") + detail;
    // Counted toward the cap like every line: a peer that sends nothing but
    // results must not grow the list without bound.
    appendLog(LogEntry::make(device, QDateTime::currentDateTimeUtc(), ok ? QStringLiteral("info") : QStringLiteral("error"),
                                line, QString()));
}

} // namespace mirelto
