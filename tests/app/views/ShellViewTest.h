#pragma once

#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "json/JSONValue.h"
#include "support/Screenshot.h"
#include "ui/views/GlassBackdrop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QUuid>
#include <QWidget>

namespace mirelto {

// What only saved sessions set, for the shell's view tests; the one
// definition of this executable.
struct AppStoreTestAccess {
    static void setSession(AppStore& s, std::optional<SessionInfo> info)
    {
        s.session_ = std::move(info);
        Q_EMIT s.sessionChanged();
    }
    static void setSessionError(AppStore& s, const QString& text)
    {
        s.sessionError_ = text;
        Q_EMIT s.sessionErrorChanged();
    }
};

} // namespace mirelto

namespace mirelto::test {

inline QUuid connectApp(AppStore& store, const char* hello)
{
    const QUuid conn = QUuid::createUuid();
    JSONParseResult r = JSONValue::parseUtf8(QByteArray(hello));
    EXPECT_TRUE(r) << hello;
    store.hello(conn, r ? *r.value : JSONValue::object(), false);
    return conn;
}

class ShellViewTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::setLanguageForTesting(QStringLiteral("en")); }

    // Not started: nothing listens, the port only shows in texts.
    std::unique_ptr<AppStore> owned = composeStore(AppStore::defaultPort);
    AppStore& store = *owned;
};

} // namespace mirelto::test
