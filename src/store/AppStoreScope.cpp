/*
 * Decides which devices the user is looking at. The scope splits devices into web and all others,
 * and an optional selection narrows that to one device. focusDevice picks the single target for
 * actions, while matches tests whether a given device is in view.
 */
#include "store/AppStore.h"

#include <QSet>

namespace mirelto {

bool AppStore::isWebDevice(const Device& device)
{
    return device.sdk == u"web" || device.platform.toLower() == u"web";
}

bool AppStore::inScope(const Device& device) const
{
    return isWebDevice(device) == (scope_ == AppMode::web);
}

std::vector<Device> AppStore::scopedDevices() const
{
    std::vector<Device> result;
    for (const Device& d : devices_) {
        if (inScope(d))
            result.push_back(d);
    }
    return result;
}

// An in-scope selection wins even when disconnected, then the first connected device, then the
// first in scope. With A offline and B online the answer is B, unless A is selected.
std::optional<Device> AppStore::focusDevice() const
{
    const Device* firstScoped = nullptr;
    const Device* firstConnected = nullptr;
    for (const Device& d : devices_) {
        if (!inScope(d))
            continue;
        if (selectedDevice_ && d.id == *selectedDevice_)
            return d;
        if (!firstScoped)
            firstScoped = &d;
        if (!firstConnected && d.connected)
            firstConnected = &d;
    }
    if (firstConnected)
        return *firstConnected;
    if (firstScoped)
        return *firstScoped;
    return std::nullopt;
}

bool AppStore::matches(const QUuid& id) const
{
    const Device* d = deviceWithId(id);
    if (!d || !inScope(*d))
        return false;
    return !selectedDevice_ || *selectedDevice_ == id;
}

void AppStore::follow(AppMode mode)
{
    if (mode == AppMode::backend || mode == scope_)
        return;
    // Set before the selection is tested, because inScope reads scope_. Backend mode returned
    // above and leaves the scope as it was.
    scope_ = mode;
    Q_EMIT scopeChanged();
    if (!selectedDevice_)
        return;
    const Device* d = deviceWithId(*selectedDevice_);
    if (d && !inScope(*d))
        setSelectedDevice(std::nullopt);
}

std::vector<PluginInfo> AppStore::visiblePlugins() const
{
    std::vector<PluginInfo> result;
    QSet<QString> seen;
    for (const Device& d : devices_) {
        if (!matches(d.id))
            continue;
        const auto it = plugins_.find(d.id);
        if (it == plugins_.end())
            continue;
        for (const PluginInfo& p : it->second) {
            // When several devices offer the same plugin id, the first device in the list supplies
            // the description.
            if (!seen.contains(p.id)) {
                seen.insert(p.id);
                result.push_back(p);
            }
        }
    }
    return result;
}

} // namespace mirelto
