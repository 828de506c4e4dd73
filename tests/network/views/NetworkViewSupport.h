#pragma once

#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "json/JSONValue.h"
#include "support/Screenshot.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QUuid>

#include <memory>

namespace mirelto::test {

inline JSONValue message(const QByteArray& json)
{
    JSONParseResult r = JSONValue::parseUtf8(json);
    EXPECT_TRUE(r) << json.constData();
    return r ? *r.value : JSONValue::object();
}

// A store that is not listening, with apps registered straight through its
// registry and fed straight through its intake; appearance over an
// in-memory settings store.
struct StoreViewTest : ::testing::Test {
    std::unique_ptr<Defaults> defaults = std::make_unique<Defaults>();
    std::unique_ptr<AppearanceSettings> settings = std::make_unique<AppearanceSettings>(*defaults, std::nullopt);
    std::unique_ptr<AppStore> owned = composeStore(AppStore::defaultPort);
    AppStore& store = *owned;

    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        Theme::setSettingsForTesting(settings.get());
    }
    void TearDown() override { Theme::setSettingsForTesting(nullptr); }

    QUuid connect(const QByteArray& hello)
    {
        const QUuid conn = QUuid::createUuid();
        store.hello(conn, message(hello), false);
        return conn;
    }
    void feed(const QUuid& conn, const QByteArray& json) { store.handle(conn, message(json), false); }
    QUuid deviceOf(const QUuid& conn) const { return store.connToDevice().value(conn); }
};

// Presses at `from`, moves with the button held and releases at `to`.
inline void dragWithMouse(QWidget* target, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), target->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
}

} // namespace mirelto::test
