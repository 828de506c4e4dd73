#pragma once

#include "store/AppStore.h"

#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

namespace mirelto {

// Reaches the store's maps that only later kinds of messages fill, so the
// commands that act on them can be checked now.
struct AppStoreTestAccess {
    static std::map<QUuid, std::vector<PluginInfo>>& plugins(AppStore& s) { return s.plugins_; }
    static std::map<QUuid, std::map<QString, std::vector<PluginEvent>>>& pluginEvents(AppStore& s)
    {
        return s.pluginEvents_;
    }
    static std::vector<BreakHit>& breaks(AppStore& s) { return s.breaks_; }
    static std::vector<WsConnection>& sockets(AppStore& s) { return s.sockets_; }
    static void setReplaying(AppStore& s, bool on) { s.replaying_ = on; }
    static void setSession(AppStore& s, SessionInfo info) { s.session_ = std::move(info); }
    // Holds a sliced replay between two slices, so a test decides what
    // arrives while it runs instead of racing it.
    static QTimer* replayTimer(AppStore& s) { return s.replayTimer_; }
};

namespace test {

// A message from JSON text; the test fails on a typo.
inline JSONValue msg(const char* json)
{
    JSONParseResult r = JSONValue::parseUtf8(QByteArray(json));
    EXPECT_TRUE(r) << json << ": " << r.error.toStdString();
    return r ? *r.value : JSONValue::object();
}

inline const Device* deviceById(const AppStore& store, const QUuid& id)
{
    for (const Device& d : store.devices()) {
        if (d.id == id)
            return &d;
    }
    return nullptr;
}

} // namespace test
} // namespace mirelto
