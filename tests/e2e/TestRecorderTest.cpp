// The recorder against Python playing the app on the real link: what the app
// is told, what it reports, the note hooks of the store, and the draft.

#include "e2e/E2ELink.h"

using namespace mirelto;
using namespace mirelto::test;
using Kind = TestStep::Kind;

namespace {

using Recorder = E2ELink;

// One line per step: its kind and the fields the kind writes.
QStringList describe(const std::vector<TestStep>& steps)
{
    QStringList out;
    for (const TestStep& s : steps) {
        // The value of the kind is the index into the names, so both must keep the same order. A
        // kind with an empty summary still gets the space, as in "expectNoErrors " below.
        QString line = QString::fromLatin1(RawValues<Kind>::names[size_t(s.kind)]) + u' ' + s.summary();
        // The summary shows an expected status as an arrow and a number. The mark makes its
        // absence visible in the lists compared below.
        if (s.kind == Kind::waitForRequest && !s.expectStatus)
            line += QStringLiteral(" (any status)");
        out << line;
    }
    return out;
}

} // namespace

TEST_F(Recorder, WhatTheUserDoesBecomesTheDraftInOrder)
{
    const QUuid b = second();
    sync("a"); // an error from before the recording does not count
    center().startRecording();
    ASSERT_TRUE(center().recording());
    const auto on = peer->waitForKind("a", "test.record");
    ASSERT_TRUE(on);
    EXPECT_EQ(on->msg.value(u"on"), JSONValue(true));
    ASSERT_TRUE(peer->waitForKind("a", "nav.refresh"));
    // The whole list is compared, so this also fixes the order: the app is told to record before
    // it is asked for its screen, and nothing else is sent.
    EXPECT_EQ(kinds("a"), (QStringList{"test.record", "nav.refresh"}));

    // How fifteen events become eight items: the typings into email collapse to the last text (1),
    // an event without a kind is a tap (2), and a tap without a testID is dropped. A path counts
    // by its last part, a repeated screen or an empty last part adds nothing, so the screens are
    // Home, Cart and Home (5). Each net.start adds a request, and net.end adds no item of its own
    // (8).
    ASSERT_TRUE(peer->script("a", {
        {msg(R"({"t":"test.event","kind":"type","testID":"email","text":"a"})"), 0},
        {msg(R"({"t":"test.event","kind":"type","testID":"email","text":"ab"})"), 0},
        {msg(R"({"t":"test.event","kind":"type","testID":"email","text":"abc"})"), 0},
        {msg(R"({"t":"test.event","testID":"submit"})"), 0},
        {msg(R"({"t":"test.event","kind":"tap"})"), 0},
        {msg(R"({"t":"nav.event","to":"Home"})"), 0},
        {msg(R"({"t":"nav.event","to":"Home › Cart"})"), 0},
        {msg(R"({"t":"nav.event","to":"Cart"})"), 0},
        {msg(R"({"t":"nav.event","to":"Cart › "})"), 0},
        {msg(R"({"t":"nav.event","to":"Home"})"), 0},
        {msg(R"({"t":"net.start","id":"1","method":"POST","url":"https://x.test/api/orders?page=2#top"})"), 0},
        {msg(R"({"t":"net.end","id":"1","status":201})"), 0},
        {msg(R"({"t":"net.start","id":"2","method":"GET","url":"https://x.test/api/cart"})"), 0},
        {msg(R"({"t":"net.start","id":"3","url":"https://x.test/api/failed"})"), 0},
        {msg(R"({"t":"net.end","id":"3","error":"offline"})"), 0},
    }));
    // Another app's events are not recorded.
    ASSERT_TRUE(peer->send("b", msg(R"({"t":"test.event","testID":"other"})")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return center().recordedCount() == 8; }, 10000)) << center().recordedCount();
    // Once this returns, a later message of b has arrived, so its tap had the chance to be
    // recorded before the count is read again. The error it brings belongs to b and must not cost
    // the draft its final check.
    sync("b");
    EXPECT_EQ(center().recordedCount(), 8);

    store->run(QStringLiteral("login"), QStringLiteral("bob"));
    store->openDeepLink(QStringLiteral("shop://cart"));
    NetRule mock = NetRule::make();
    mock.url = QStringLiteral("/api/cart");
    mock.body = QStringLiteral("[]");
    // A mock is recorded when it is new and again when it changes: the first list adds one item
    // and the new body another. Switching the mock off and adding a delay rule add none. With the
    // command and the deep link that is 8 + 2 + 2 = 12.
    store->setRules({mock});
    mock.body = QStringLiteral("[1]");
    store->setRules({mock});
    mock.enabled = false;
    NetRule delay = NetRule::make();
    delay.action = NetRule::Action::delay;
    store->setRules({mock, delay});
    EXPECT_EQ(center().recordedCount(), 12);

    center().stopRecording();
    EXPECT_FALSE(center().recording());
    ASSERT_TRUE(peer->waitFor("a", [](const StorePeer::Event& e) {
        return e.msg.value(u"t").toString() == u"test.record" && e.msg.value(u"on") == JSONValue(false);
    }));
    ASSERT_TRUE(center().draft());
    EXPECT_EQ(center().selected(), center().draft()->id);
    EXPECT_TRUE(center().draft()->name.startsWith(u"Recording "));
    // Twelve items give thirteen steps, because expectNoErrors is added at the end when the
    // recorded app raised no error meanwhile. Requests lose their query and fragment, and the one
    // still open and the one that failed have no status to expect.
    EXPECT_EQ(describe(center().draft()->steps), (QStringList{
                                                     "type email ← \"abc\"",
                                                     "tap submit",
                                                     "waitForScreen Home",
                                                     "waitForScreen Cart",
                                                     "waitForScreen Home",
                                                     "waitForRequest POST https://x.test/api/orders → 201",
                                                     "waitForRequest GET https://x.test/api/cart (any status)",
                                                     "waitForRequest GET https://x.test/api/failed (any status)",
                                                     "command login(bob)",
                                                     "deeplink shop://cart",
                                                     "mock ANY /api/cart → 200",
                                                     "mock ANY /api/cart → 200",
                                                     "expectNoErrors ",
                                                 }));
    // Steps 10 and 11 read alike in the list above. The bodies show that each kept the mock as it
    // was when it was set.
    EXPECT_EQ(center().draft()->steps[10].body, u"[]");
    EXPECT_EQ(center().draft()->steps[11].body, u"[1]");
    EXPECT_EQ(center().recordedCount(), 0);
    // The two apps need different ids, or the tap sent from b would prove nothing.
    EXPECT_NE(a, b);
}

TEST_F(Recorder, StartStopAndCancelRules)
{
    // An error during the recording leaves out the final check.
    center().startRecording();
    ASSERT_TRUE(peer->waitForKind("a", "nav.refresh"));
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"test.event","testID":"go"})")));
    // This does two things: it returns after the tap sent before it has been handled, and it
    // leaves an error inside the recording.
    sync("a");
    center().stopRecording();
    ASSERT_TRUE(center().draft());
    EXPECT_EQ(describe(center().draft()->steps), (QStringList{"tap go"}));

    // Nothing recorded: the note, and the draft stays.
    const QString draftID = center().draft()->id;
    center().startRecording();
    center().stopRecording();
    EXPECT_EQ(center().note(), u"Nothing was recorded. Taps and typing are recorded on elements with a testID.");
    EXPECT_EQ(center().draft()->id, draftID);

    // Cancel: record off, no draft, the note stays.
    center().startRecording();
    // Starting again clears the note that the empty recording left.
    EXPECT_EQ(center().note(), u"");
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"test.event","testID":"go"})")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return center().recordedCount() == 1; }, 10000));
    center().cancelRecording();
    EXPECT_FALSE(center().recording());
    EXPECT_EQ(center().recordedCount(), 0);
    // The id is still that of the first recording, so neither the empty nor the cancelled one
    // replaced the draft.
    EXPECT_EQ(center().draft()->id, draftID);
    // Three recordings so far, each with one message for on and one for off, make 6.
    ASSERT_TRUE(QTest::qWaitFor([&] { return kinds("a").count("test.record") == 6; }, 10000));

    // Not recording: the hooks and events take nothing.
    store->run(QStringLiteral("login"), {});
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"test.event","testID":"go"})")));
    // The error arrives behind the tap, so the tap has been handled by the time the list is
    // checked.
    sync("a");
    EXPECT_TRUE(center().recorded().empty());

    // No connected focus app: the note, and no recording.
    peer->close("a");
    // The store has to notice the closed link first, or the recording could still find a connected
    // app.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !deviceById(*store, a)->connected; }, 10000));
    center().startRecording();
    EXPECT_FALSE(center().recording());
    EXPECT_EQ(center().note(), u"Connect an app to record.");
}

TEST_F(Recorder, AFloodOfEventsIsCappedAndSaysSo)
{
    center().startRecording();
    // With the cap of 10000 that the note names, 10500 taps go out, each with its running number
    // as testID so that the steps stay distinct.
    ASSERT_TRUE(peer->burst("a", msg(R"({"t":"test.event","kind":"tap"})"), int(TestCenter::maxRecorded) + 500,
                            QStringLiteral("testID")));
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"error","msg":"late"})")));
    // The error is sent after the flood, so its arrival means that all the taps before it have
    // been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->errors().empty(); }, 60000));
    EXPECT_EQ(center().recordedCount(), TestCenter::maxRecorded);
    EXPECT_EQ(center().note(), u"The recording keeps its first 10000 items; later ones were dropped.");
    center().stopRecording();
    ASSERT_TRUE(center().draft());
    // An error while recording: no final check.
    EXPECT_EQ(center().draft()->steps.size(), size_t(TestCenter::maxRecorded));
    // The numbers start at 0, so the last tap kept under a cap of 10000 is 9999. The first items
    // are kept, not the latest.
    EXPECT_EQ(center().draft()->steps.back().testID, QStringLiteral("%1").arg(TestCenter::maxRecorded - 1));
}
