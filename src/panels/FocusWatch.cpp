/*
 * Caches the id of the store's focused device and compares it with a fresh lookup on each relevant
 * store signal, so pages can tell a new device from a mere state change.
 */
#include "panels/FocusWatch.h"

#include "store/AppStore.h"

namespace mirelto {

FocusWatch::FocusWatch(AppStore& store, QObject* parent) : QObject(parent), store_(store)
{
    if (const std::optional<Device> focus = store_.focusDevice())
        id_ = focus->id;
    for (auto signal : {&AppStore::devicesChanged, &AppStore::selectedDeviceChanged, &AppStore::scopeChanged})
        connect(&store_, signal, this, &FocusWatch::check);
}

bool FocusWatch::connected() const
{
    const std::optional<Device> focus = store_.focusDevice();
    return focus && focus->connected;
}

void FocusWatch::check()
{
    std::optional<QUuid> now;
    if (const std::optional<Device> focus = store_.focusDevice())
        now = focus->id;
    const bool moved = now != id_;
    // Stored before the signals go out, so slots calling id() get the new device.
    id_ = now;
    if (moved)
        Q_EMIT idChanged();
    Q_EMIT changed();
}

} // namespace mirelto
