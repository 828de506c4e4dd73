#include "store/AppStore.h"

namespace mirelto {

namespace {

// Empties a per-device map, then tells each device that had an entry.
template <typename Map, typename Signal>
void emptyPerDevice(Map& map, Signal signal)
{
    std::vector<QUuid> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    map.clear();
    for (const QUuid& k : keys)
        signal(k);
}

} // namespace

void AppStore::closeSession()
{
    // A file still being read has not touched the store yet.
    const bool onlyReading = loadPending_ && !replay_ && !session_;
    cancelReplay();
    if (onlyReading)
        return;
    if (session_) {
        session_.reset();
        Q_EMIT sessionChanged();
    }
    if (!devices_.empty()) {
        devices_.clear();
        Q_EMIT devicesChanged();
    }
    deviceIndex_.clear();
    deviceIds_.clear();
    setSelectedDevice(std::nullopt);
    clearAll();
    // The apps that were connected when the session was opened are still
    // connected: they come back without having to reconnect.
    restoreLiveLinks();
    takeHeldEvents();
}

void AppStore::clear()
{
    // What a batch being taken in has appended goes first, as it would have
    // one message at a time.
    flushIntake();
    logs_.clear();
    requests_.clear();
    errors_.clear();
    actions_.clear();
    wsFrames_.clear();
    navEvents_.clear();
    analytics_.clear();
    std::vector<QUuid> touched;
    for (const auto& entry : pluginEvents_)
        touched.push_back(entry.first);
    pluginEvents_.clear();
    for (const QUuid& d : touched)
        Q_EMIT pluginEventsChanged(d);
    emptyPerDevice(dbResults_, [this](const QUuid& d) { Q_EMIT dbResultsChanged(d); });
    emptyPerDevice(perfJS_, [this](const QUuid& d) { Q_EMIT perfChanged(d); });
    emptyPerDevice(perfNative_, [this](const QUuid& d) { Q_EMIT perfChanged(d); });
    emptyPerDevice(renderStats_, [this](const QUuid& d) { Q_EMIT renderStatsChanged(d); });
    const auto before = sockets_.size();
    std::erase_if(sockets_, [](const WsConnection& s) { return s.state != u"open" && s.state != u"connecting"; });
    for (WsConnection& s : sockets_) {
        s.frames = 0;
        s.bytes = 0;
    }
    if (before > 0)
        Q_EMIT socketsChanged();
}

void AppStore::clearAll()
{
    clear();
    if (!sockets_.empty()) {
        sockets_.clear();
        Q_EMIT socketsChanged();
    }
    emptyPerDevice(states_, [this](const QUuid& d) { Q_EMIT statesChanged(d); });
    emptyPerDevice(storages_, [this](const QUuid& d) { Q_EMIT storagesChanged(d); });
    emptyPerDevice(layouts_, [this](const QUuid& d) { Q_EMIT layoutsChanged(d); });
    emptyPerDevice(databases_, [this](const QUuid& d) { Q_EMIT databasesChanged(d); });
    emptyPerDevice(navs_, [this](const QUuid& d) { Q_EMIT navsChanged(d); });
    emptyPerDevice(queries_, [this](const QUuid& d) { Q_EMIT queriesChanged(d); });
    emptyPerDevice(caches_, [this](const QUuid& d) { Q_EMIT cachesChanged(d); });
    emptyPerDevice(cachePreviews_, [this](const QUuid& d) { Q_EMIT cachePreviewsChanged(d); });
    emptyPerDevice(commands_, [this](const QUuid& d) { Q_EMIT commandsChanged(d); });
    emptyPerDevice(plugins_, [this](const QUuid& d) { Q_EMIT pluginsChanged(d); });
    pluginIndex_.clear();
    emptyPerDevice(pushSamples_, [this](const QUuid& d) { Q_EMIT pushSamplesChanged(d); });
    emptyPerDevice(pluginData_, [this](const QUuid& d) { Q_EMIT pluginDataChanged(d); });
    emptyPerDevice(nativeLogs_, [this](const QUuid& d) { Q_EMIT nativeLogsChanged(d); });
    emptyPerDevice(vitals_, [this](const QUuid& d) { Q_EMIT vitalsChanged(d); });
}

} // namespace mirelto
