#include "store/AppStore.h"

namespace mirelto {

void AppStore::closeSession()
{
    if (session_) {
        session_.reset();
        Q_EMIT sessionChanged();
    }
    if (!devices_.empty()) {
        devices_.clear();
        Q_EMIT devicesChanged();
    }
    setSelectedDevice(std::nullopt);
    clearAll();
}

void AppStore::clear()
{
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
    if (!dbResults_.empty()) {
        dbResults_.clear();
        Q_EMIT dbResultsChanged();
    }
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
    if (!cachePreviews_.empty()) {
        cachePreviews_.clear();
        Q_EMIT cachePreviewsChanged();
    }
    auto emptyMap = [](auto& map, auto signal) {
        std::vector<QUuid> keys;
        for (const auto& entry : map)
            keys.push_back(entry.first);
        map.clear();
        for (const QUuid& k : keys)
            signal(k);
    };
    emptyMap(plugins_, [this](const QUuid& d) { Q_EMIT pluginsChanged(d); });
    emptyMap(nativeLogs_, [this](const QUuid& d) { Q_EMIT nativeLogsChanged(d); });
}

} // namespace mirelto
