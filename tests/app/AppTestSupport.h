#pragma once

#include "store/AppStore.h"
#include "json/JSONValue.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace mirelto {

// Fills what only later kinds of messages fill, for the shell's tests.
struct AppStoreTestAccess {
    static std::map<QUuid, std::vector<PluginInfo>>& plugins(AppStore& s) { return s.plugins_; }
    static void setSession(AppStore& s, SessionInfo info) { s.session_ = std::move(info); }
};

} // namespace mirelto

namespace mirelto::test {

inline JSONValue json(const char* text)
{
    JSONParseResult r = JSONValue::parseUtf8(QByteArray(text));
    EXPECT_TRUE(r) << text;
    return r ? *r.value : JSONValue::object();
}

// Registers an app on a fresh connection and returns the connection id.
inline QUuid registerApp(AppStore& store, const char* hello, bool secure = false)
{
    const QUuid conn = QUuid::createUuid();
    store.hello(conn, json(hello), secure);
    return conn;
}

inline QUuid lastDevice(const AppStore& store)
{
    return store.devices().empty() ? QUuid() : store.devices().back().id;
}

} // namespace mirelto::test
