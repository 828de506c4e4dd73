/*
 * Streams requests from two scripted apps through a listening store into a visible network page,
 * then checks what the table model holds. The order matters: the store must listen before the peer
 * connects, and both apps must be registered before the page opens and requests are sent. After
 * that the phone's rows are checked as pending, then as completed, and last the scope moves to the
 * web app. Nothing arrives synchronously, so state that depends on a message is awaited with a
 * limit of ten seconds while the event loop runs.
 */
#include "app/Composition.h"
#include "NetworkViewSupport.h"

#include "app/views/GlobalActions.h"
#include "network/RequestTableModel.h"
#include "network/views/NetworkView.h"
#include "support/StorePeer.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

JSONValue json(const QString& text)
{
    // Malformed text is recorded as a test failure and becomes an empty object, so the caller goes
    // on rather than reading a missing value.
    return message(text.toUtf8());
}

// Two apps played by Python's websockets client stream their requests over
// the real link into the real store while the page shows them.
TEST(NetworkPagePeer, FillsLiveCompletesRowsInPlaceAndFollowsTheDeviceScope)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    const quint16 port = freePort();
    std::unique_ptr<AppStore> owned = composeStore(port);
    AppStore& store = *owned;
    store.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) << store.serverError().toStdString();
    StorePeer peer(port);
    ASSERT_TRUE(peer.running()) << peer.error().toStdString();
    ASSERT_TRUE(peer.open(QStringLiteral("phone"))) << peer.error().toStdString();
    ASSERT_TRUE(peer.open(QStringLiteral("web"))) << peer.error().toStdString();
    ASSERT_TRUE(peer.send(QStringLiteral("phone"), json(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone"})")));
    ASSERT_TRUE(peer.send(QStringLiteral("web"), json(R"({"t":"hello","app":"Site","platform":"web","device":"Chrome","tab":"1"})")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.devices().size() == 2; }, 10000));

    NetworkView view(store, new GlobalActions(store));
    view.resize(1300, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    RequestTableModel& model = view.model();

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Start times run against sending order: p0 starts at now, p1 at now - 100 and p2 at now -
    // 200, so sorting by start has to reverse the arrival.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(peer.send(QStringLiteral("phone"),
                              json(QStringLiteral(R"({"t":"net.start","id":"p%1","method":"get","url":"https://shop.test/%1","ts":%2})")
                                       .arg(i)
                                       .arg(now - 100 * i))));
    }
    ASSERT_TRUE(peer.send(QStringLiteral("web"),
                          json(QStringLiteral(R"({"t":"net.start","id":"w0","method":"POST","url":"https://site.test/api","ts":%1})")
                                   .arg(now))));
    // Four requests were sent but three rows are awaited, because w0 belongs to the web app.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 3; }, 10000)) << model.rowCount();
    // Started order, not arrival order; the web app is out of the frontend scope.
    QStringList order;
    for (int r = 0; r < 3; ++r)
        order << model.entry(r)->url;
    EXPECT_EQ(order, (QStringList{"https://shop.test/2", "https://shop.test/1", "https://shop.test/0"}));
    // The apps sent "get" in lower case; the entry holds the method in capitals.
    EXPECT_EQ(model.entry(0)->method, QStringLiteral("GET"));
    EXPECT_EQ(model.texts(0).status, QStringLiteral("\u2026"));

    // In started order p2 is row 0 and p1 is row 1, so the update and the 201 belong to row 1 and
    // the error to row 0.
    ASSERT_TRUE(peer.send(QStringLiteral("phone"), json(R"({"t":"net.update","id":"p1","url":"https://shop.test/one"})")));
    ASSERT_TRUE(peer.send(QStringLiteral("phone"), json(R"({"t":"net.end","id":"p1","status":201,"ms":42,"size":10})")));
    ASSERT_TRUE(peer.send(QStringLiteral("phone"), json(R"({"t":"net.end","id":"p2","error":"offline"})")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.entry(0)->done && model.entry(1)->done; }, 10000));
    EXPECT_EQ(model.rowCount(), 3) << "completions change rows in place";
    EXPECT_EQ(model.entry(1)->url, QStringLiteral("https://shop.test/one"));
    EXPECT_EQ(model.texts(1).status, QStringLiteral("201"));
    EXPECT_EQ(model.texts(0).status, QStringLiteral("ERR"));
    EXPECT_TRUE(model.failed(0));

    // The switch drops the three phone rows and brings in w0, which the store has kept although
    // the page did not show it.
    store.follow(AppMode::web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 1; }, 10000));
    EXPECT_EQ(model.entry(0)->url, QStringLiteral("https://site.test/api"));
    // This start names no method and must still become a row, which shows that live filling goes
    // on in the new scope.
    ASSERT_TRUE(peer.send(QStringLiteral("web"),
                          json(QStringLiteral(R"({"t":"net.start","id":"w1","url":"https://site.test/late","ts":%1})")
                                   .arg(now + 10))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 2; }, 10000));
    screenshot(view, QStringLiteral("network-peer-web"));
}

} // namespace
