/*
 * Checks that Repeat and Edit-and-repeat send a captured request back over the link it came from.
 * Two apps are connected, the tablet's traffic is captured in the store, and a NetworkView over
 * that store is clicked while the peer records what each app receives. The steps share one running
 * tally of net.repeat messages on the tablet, so they depend on their order: one Repeat and two
 * Sends bring it to 3, and the later steps must leave it there. The phone's tally has to stay at 0
 * throughout.
 */
#include "app/views/GlobalActions.h"
#include "network/views/ComposeSheet.h"
#include "network/views/NetInspector.h"
#include "network/views/NetworkView.h"
#include "network/RequestTableModel.h"
#include "support/StoreLink.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/StyledButton.h"

#include <QLineEdit>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Bad JSON marks the test as failed but still yields an empty object, so the result is not
// dereferenced when parsing gave no value.
JSONValue json(const char* text)
{
    JSONParseResult r = JSONValue::parseUtf8(QByteArray(text));
    EXPECT_TRUE(r) << text;
    return r ? *r.value : JSONValue::object();
}

// Counts over everything the named app has received so far, not since the last call. Each
// comparison adds 0 or 1.
int repeats(StorePeer& peer, const QString& name)
{
    int n = 0;
    for (const StorePeer::Event& e : peer.received(name))
        n += e.msg.value(u"t").toString() == u"net.repeat";
    return n;
}

// Two apps over the real link, the second on a secure link: a request
// captured from the second goes back to it, though the first is in focus.
TEST_F(StoreLink, RepeatAndSendGoToTheAppThatCapturedTheRequest)
{
    app(QStringLiteral("phone"), json(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone"})"));
    // The trailing true asks for the secure link; the sealed check further down relies on it. The
    // returned id is needed to build the entry id and to find the device again after it closes.
    const QUuid tablet =
        app(QStringLiteral("tablet"), json(R"({"t":"hello","app":"Shop","platform":"android","device":"Pixel"})"), true);
    // With no device selected, the target of a repeat cannot come from a selection.
    ASSERT_FALSE(store->selectedDevice());
    ASSERT_TRUE(peer->send(QStringLiteral("tablet"),
                           json(R"({"t":"net.start","id":"r1","method":"post","url":"https://api.test/orders",)"
                                R"("headers":{"X-Token":"t1","Accept":"*/*"},"body":"{\"n\":12345678901234567890}"})")));
    ASSERT_TRUE(peer->send(QStringLiteral("tablet"), json(R"({"t":"net.end","id":"r1","status":201})")));
    NetworkView view(*store, new GlobalActions(*store));
    view.resize(1300, 700);
    view.show();
    // The entry's id in the store is built from the tablet's device id together with the app's own
    // "r1".
    const QString id = NetEntry::makeId(tablet, QStringLiteral("r1"));
    // The model is flushed before the store is searched in the same poll, so once the finished
    // entry is found the model has had its flush and select(id) can follow. Waiting for done keeps
    // the test from going on between net.start and net.end.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        view.model().flush();
        const NetEntry* e = nullptr;
        for (const NetEntry& x : store->requests())
            e = x.id == id && x.done ? &x : e;
        return e != nullptr;
    }, 10000));
    view.select(id);
    ASSERT_NE(view.inspector(), nullptr);

    view.inspector()->repeatButton()->click();
    std::optional<StorePeer::Event> sent = peer->waitForKind(QStringLiteral("tablet"), QStringLiteral("net.repeat"));
    ASSERT_TRUE(sent) << peer->error().toStdString();
    EXPECT_TRUE(sent->sealed) << "a secure link seals what it sends";
    // The store keeps methods upper-cased as they arrive; Repeat sends that.
    EXPECT_EQ(sent->msg.value(u"method").toString(), u"POST");
    EXPECT_EQ(sent->msg.value(u"url").toString(), u"https://api.test/orders");
    EXPECT_EQ(sent->msg.value(u"headers").value(u"X-Token").toString(), u"t1");
    // The number is above the signed 64-bit maximum of 9223372036854775807 and has more digits
    // than a double can hold, so it would come back changed if the body were parsed into such a
    // number on the way.
    EXPECT_EQ(sent->msg.value(u"body").toString(), u"{\"n\":12345678901234567890}");

    // Edit and repeat: the method upper-cased, the header lines as an object.
    view.inspector()->editButton()->click();
    ComposeSheet* sheet = view.composeSheet();
    ASSERT_NE(sheet, nullptr);
    // The editor shows the body laid out over several lines, yet the long number must keep its
    // digits here too.
    EXPECT_EQ(sheet->bodyEditor()->text(), u"{\n  \"n\" : 12345678901234567890\n}");
    // The headers are listed by name: Accept comes first although the app sent X-Token first.
    EXPECT_EQ(sheet->headersEditor()->text(), u"Accept: */*\nX-Token: t1");
    sheet->methodField()->setText(QStringLiteral("post"));
    // QLineEdit::setText does not emit textEdited, which Qt keeps for user edits, so the signal is
    // raised by hand to stand for typing.
    Q_EMIT sheet->methodField()->textEdited(QStringLiteral("post"));
    // The second line has no colon. The checks below want the headers to arrive as an object with
    // X-New kept in spite of it.
    sheet->headersEditor()->setText(QStringLiteral("X-New: 1\nbroken line"));
    Q_EMIT sheet->headersEditor()->textEdited(sheet->headersEditor()->text());
    sheet->sendButton()->click();
    // The last argument passes over the net.repeat already seen: 1 here after the plain Repeat, 2
    // for the next Send.
    sent = peer->waitForKind(QStringLiteral("tablet"), QStringLiteral("net.repeat"), 1);
    ASSERT_TRUE(sent) << peer->error().toStdString();
    EXPECT_EQ(sent->msg.value(u"method").toString(), u"POST");
    EXPECT_TRUE(sent->msg.value(u"headers").isObject());
    EXPECT_EQ(sent->msg.value(u"headers").value(u"X-New").toString(), u"1");
    // The old sheet has to be gone before Edit is clicked again, or the next null check could be
    // met by the sheet that is closing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.composeSheet() == nullptr; }, 5000));

    // A method with blanks goes out as typed, upper-cased.
    view.inspector()->editButton()->click();
    ASSERT_NE(view.composeSheet(), nullptr);
    view.composeSheet()->methodField()->setText(QStringLiteral(" get x"));
    Q_EMIT view.composeSheet()->methodField()->textEdited(QStringLiteral(" get x"));
    view.composeSheet()->sendButton()->click();
    sent = peer->waitForKind(QStringLiteral("tablet"), QStringLiteral("net.repeat"), 2);
    ASSERT_TRUE(sent) << peer->error().toStdString();
    EXPECT_EQ(sent->msg.value(u"method").toString(), u" GET X");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.composeSheet() == nullptr; }, 5000));

    // Cancel sends nothing; the app in focus never got a thing.
    view.inspector()->editButton()->click();
    ASSERT_NE(view.composeSheet(), nullptr);
    view.composeSheet()->cancelButton()->click();
    // The link is synced before counting, because a tally that should not have grown proves little
    // while messages may still be under way.
    sync(QStringLiteral("tablet"));
    EXPECT_EQ(repeats(*peer, QStringLiteral("tablet")), 3);
    EXPECT_EQ(repeats(*peer, QStringLiteral("phone")), 0);

    // While a saved session is replayed, neither Repeat nor Send reaches an app.
    AppStoreTestAccess::setReplaying(*store, true);
    view.inspector()->repeatButton()->click();
    // The sheet still opens during replay; what must not happen is the sending, so the tally stays
    // at 3.
    view.inspector()->editButton()->click();
    ASSERT_NE(view.composeSheet(), nullptr);
    view.composeSheet()->sendButton()->click();
    AppStoreTestAccess::setReplaying(*store, false);
    sync(QStringLiteral("tablet"));
    EXPECT_EQ(repeats(*peer, QStringLiteral("tablet")), 3);

    // After the app is gone, Repeat sends nothing and reports nothing.
    ASSERT_TRUE(peer->close(QStringLiteral("tablet")));
    // Either outcome counts as gone: the device is still listed but not connected, or it is no
    // longer listed at all.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const Device& d : store->devices())
            if (d.id == tablet)
                return !d.connected;
        return true;
    }, 10000));
    view.inspector()->repeatButton()->click();
    // The tablet's link is closed, so the sync runs on the phone. Its tally of 0 shows that the
    // repeat was not passed on to the app that is still connected.
    sync(QStringLiteral("phone"));
    EXPECT_EQ(repeats(*peer, QStringLiteral("phone")), 0);
}

} // namespace
