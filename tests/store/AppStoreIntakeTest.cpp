/*
 * Checks how incoming app messages become rows and state in the store: which are ignored, which
 * defaults fill missing or mistyped fields, what pausing drops and how the lists are trimmed. The
 * fixture registers one app, and the tests pass further messages over that same connection, then
 * read the lists. Row 0 of the log is the notice written by that registration, so a test's own
 * lines start at index 1. The last two tests call the static conversions directly and need no
 * store.
 */
#include "app/Composition.h"
#include "support/StoreTestSupport.h"

#include "e2e/TestCenter.h"

#include <QSignalSpy>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct Intake : ::testing::Test {
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    QUuid conn = QUuid::createUuid();
    QUuid device;

    void SetUp() override
    {
        // Has to be a secure hello: a plain one writes a warning after the "connected" notice, and
        // lines() would be one too high in every test.
        store.handle(conn, msg(R"({"t":"hello","app":"A"})"), true);
        device = store.connToDevice().value(conn);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null device id.
        ASSERT_FALSE(device.isNull());
    }
    void take(const char* json) { store.handle(conn, msg(json), true); }
    // The log lines after the "connected" notice of SetUp.
    qsizetype lines() const { return store.logs().size() - 1; }
};

TEST_F(Intake, MessagesWithoutAKindOrFromUnknownConnectionsChangeNothing)
{
    QSignalSpy received(store.tests(), &TestCenter::received);
    // Without a text kind the message is dropped before the test centre hears of it. Kinds are
    // also case-sensitive: "Log" is passed on to the test centre but adds no log line.
    take(R"({"msg":"no kind"})");
    take(R"({"t":5,"msg":"number kind"})");
    take(R"({"t":"Log","msg":"capital"})");
    store.handle(QUuid::createUuid(), msg(R"({"t":"log","msg":"stranger"})"), false);
    store.handle(QUuid::createUuid(), msg(R"({"t":"error"})"), false);
    EXPECT_EQ(lines(), 0);
    EXPECT_TRUE(store.errors().empty());
    // Only the unknown kind of the registered connection reaches the test centre.
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received[0][1].toString(), u"Log");
}

TEST_F(Intake, TestCentreSeesEveryKindOfARegisteredAppButNotHelloOrReplays)
{
    QSignalSpy received(store.tests(), &TestCenter::received);
    // Pausing does not hide messages from the test centre. Four are sent below and three are
    // reported, because the repeated hello is left out.
    store.setPaused(true);
    take(R"({"t":"log"})");
    take(R"({"t":"net.start","id":"1"})");
    take(R"({"t":"test.result"})");
    take(R"({"t":"hello","app":"A"})");
    ASSERT_EQ(received.count(), 3);
    EXPECT_EQ(received[0][0].value<QUuid>(), device);
    EXPECT_EQ(received[2][1].toString(), u"test.result");

    AppStoreTestAccess::setReplaying(store, true);
    take(R"({"t":"log"})");
    AppStoreTestAccess::setReplaying(store, false);
    EXPECT_EQ(received.count(), 3);
}

TEST_F(Intake, LogDefaults)
{
    take(R"({"t":"log","msg":"hi"})");
    take(R"({"t":"log"})");
    take(R"({"t":"log","level":"warn","msg":7,"ts":1700000000000})");
    ASSERT_EQ(lines(), 3);
    const LogEntry& a = store.logs()[1];
    EXPECT_EQ(a.level, u"log");
    EXPECT_EQ(a.message, u"hi");
    EXPECT_TRUE(a.source.isEmpty());
    EXPECT_EQ(a.device, device);
    EXPECT_EQ(store.logs()[2].message, u"");
    const LogEntry& c = store.logs()[3];
    // Fields are not converted: the number 7 as message gives empty text, not "7", while the valid
    // level and time of the same message are kept.
    EXPECT_EQ(c.level, u"warn");
    EXPECT_EQ(c.message, u"");
    EXPECT_EQ(c.date.toMSecsSinceEpoch(), 1700000000000);
    EXPECT_NE(a.id, store.logs()[2].id);
}

TEST_F(Intake, NativeLinesMapLevelsTagsAndSkipNonObjects)
{
    // Five entries give four rows, since the bare 5 is skipped. A non-empty text tag becomes a
    // "[net] " prefix; an empty or numeric one adds nothing.
    take(R"({"t":"nlog","entries":[{"tag":"net","msg":"x","level":"fault","ts":1700000000000},5,{"msg":"y"},
             {"tag":"","msg":"z","level":"verbose"},{"tag":3,"msg":"w","level":"Error"}]})");
    ASSERT_EQ(lines(), 4);
    // Expected rows in order: fault becomes error, verbose becomes debug, and a missing level
    // becomes info. "Error" with a capital is not recognised and falls back to info as well.
    struct Want {
        const char* message;
        const char* level;
    } want[] = {{"[net] x", "error"}, {"y", "info"}, {"z", "debug"}, {"w", "info"}};
    for (int i = 0; i < 4; ++i) {
        const LogEntry& e = store.logs()[1 + i];
        EXPECT_EQ(e.message, QString::fromUtf8(want[i].message));
        EXPECT_EQ(e.level, QString::fromUtf8(want[i].level));
        EXPECT_EQ(e.source, u"native");
    }
    EXPECT_EQ(store.logs()[1].date.toMSecsSinceEpoch(), 1700000000000);
    // A missing list, or an object in its place, adds no row.
    take(R"({"t":"nlog"})");
    take(R"({"t":"nlog","entries":{"msg":"not a list"}})");
    EXPECT_EQ(lines(), 4);
}

TEST_F(Intake, NativeStatusReplacesTheDevicesState)
{
    take(R"({"t":"nlog.status","running":true,"error":"denied"})");
    EXPECT_TRUE(store.nativeLogs().at(device).running);
    EXPECT_EQ(store.nativeLogs().at(device).error, u"denied");
    // Each status replaces the previous one whole, so leaving out the error clears "denied". The
    // text "true" does not count as running, but a non-zero number does.
    take(R"({"t":"nlog.status","running":"true"})");
    EXPECT_FALSE(store.nativeLogs().at(device).running);
    EXPECT_TRUE(store.nativeLogs().at(device).error.isEmpty());
    take(R"({"t":"nlog.status","running":2})");
    EXPECT_TRUE(store.nativeLogs().at(device).running);
}

TEST_F(Intake, ErrorAndAnalyticsDefaults)
{
    take(R"({"t":"error"})");
    take(R"({"t":"error","kind":"unhandled","name":"TypeError","msg":"x is undefined","stack":"at f"})");
    ASSERT_EQ(store.errors().size(), 2);
    const ErrorEntry& e = store.errors()[0];
    EXPECT_EQ(e.kind, u"error");
    EXPECT_EQ(e.name, u"Error");
    EXPECT_TRUE(e.message.isEmpty());
    EXPECT_TRUE(e.stack.isEmpty());
    EXPECT_EQ(store.errors()[1].name, u"TypeError");
    EXPECT_EQ(store.errors()[1].stack, u"at f");

    take(R"({"t":"analytics","name":"signup"})");
    take(R"({"t":"analytics","provider":"firebase","kind":"screen","name":"Home","params":{"a":[1,true]}})");
    ASSERT_EQ(store.analytics().size(), 2);
    const AnalyticsEvent& a = store.analytics()[0];
    EXPECT_EQ(a.provider, u"?");
    EXPECT_EQ(a.kind, u"event");
    EXPECT_EQ(a.name, u"signup");
    // Absent params stay null rather than becoming an empty object.
    EXPECT_TRUE(a.params.isNull());
    EXPECT_EQ(store.analytics()[1].params, msg(R"({"a":[1,true]})"));
}

TEST_F(Intake, PauseDropsOnlyTheListKinds)
{
    // Log, native and analytics messages are dropped while paused; errors and the native log
    // status still get through.
    store.setPaused(true);
    take(R"({"t":"log","msg":"a"})");
    take(R"({"t":"nlog","entries":[{"msg":"b"}]})");
    take(R"({"t":"analytics","name":"c"})");
    take(R"({"t":"error","msg":"d"})");
    take(R"({"t":"nlog.status","running":1})");
    EXPECT_EQ(lines(), 0);
    EXPECT_TRUE(store.analytics().empty());
    EXPECT_EQ(store.errors().size(), 1);
    EXPECT_TRUE(store.nativeLogs().at(device).running);
    store.setPaused(false);
    // What arrived during the pause was not queued: after it ends the count is 1, from this
    // message alone.
    take(R"({"t":"log","msg":"a"})");
    EXPECT_EQ(lines(), 1);
}

TEST_F(Intake, CapsDropTheOldestRightAfterTheAppendThatPassesThem)
{
    // The messages are numbered 0 to 500, one more than the cap of 500, so "0" falls out and "1"
    // is the oldest left.
    for (int i = 0; i < 501; ++i)
        store.handle(conn, JSONValue::object({{"t", "error"}, {"msg", QString::number(i)}}), true);
    EXPECT_EQ(store.errors().size(), 500);
    EXPECT_EQ(store.errors().front().message, u"1");
    EXPECT_EQ(store.errors().back().message, u"500");

    for (int i = 0; i < 3001; ++i)
        store.handle(conn, JSONValue::object({{"t", "analytics"}, {"name", QString::number(i)}}), true);
    EXPECT_EQ(store.analytics().size(), 3000);
    EXPECT_EQ(store.analytics().front().name, u"1");

    QSignalSpy dropped(store.logs().feed(), &ListFeed::dropped);
    for (int i = 0; i < 5001; ++i)
        store.handle(conn, JSONValue::object({{"t", "log"}, {"msg", QString::number(i)}}), true);
    EXPECT_EQ(store.logs().size(), 5000);
    // The notice of SetUp and log 0 went first, in two single-row drops.
    EXPECT_EQ(store.logs().front().message, u"1");
    EXPECT_EQ(store.logs().back().message, u"5000");
    // The notice and 5001 lines make 5002 rows, two over the cap. Trimming happens at each append,
    // so there are two separate signals, and the serial of the first row equals the number of rows
    // dropped before it.
    EXPECT_EQ(dropped.count(), 2);
    EXPECT_EQ(store.logs().serial(0), 2);
}

TEST_F(Intake, NativeBatchTrimsOnceAfterTheWholeBatch)
{
    JSONArray entries;
    // One batch of 6000 against a cap of 5000: only entries 1000 to 5999 can survive.
    for (int i = 0; i < 6000; ++i)
        entries.push_back(JSONValue::object({{"msg", QString::number(i)}}));
    QSignalSpy appended(store.logs().feed(), &ListFeed::appended);
    QSignalSpy dropped(store.logs().feed(), &ListFeed::dropped);
    store.handle(conn, JSONValue::object({{"t", "nlog"}, {"entries", JSONValue(std::move(entries))}}), true);
    EXPECT_EQ(store.logs().size(), 5000);
    EXPECT_EQ(store.logs().front().message, u"1000");
    EXPECT_EQ(store.logs().back().message, u"5999");
    ASSERT_EQ(appended.count(), 1);
    // Rows are announced once, from index 1 behind the notice up to 5000. Entries 0 to 999 never
    // appear in a signal, and the single drop removes just the notice: 5001 rows less 1 is 5000.
    EXPECT_EQ(appended[0][0].value<qsizetype>(), 1);
    EXPECT_EQ(appended[0][1].value<qsizetype>(), 5000);
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped[0][0].value<qsizetype>(), 1);
}

TEST_F(Intake, NoticesCountTowardTheCap)
{
    for (int i = 0; i < 5000; ++i)
        store.handle(conn, JSONValue::object({{"t", "log"}, {"msg", QString::number(i)}}), true);
    ASSERT_EQ(store.logs().size(), 5000);
    // An app that only reconnects cannot grow the list past its cap.
    for (int i = 0; i < 100; ++i)
        store.handle(QUuid::createUuid(), msg(R"({"t":"hello","app":"B"})"), false);
    EXPECT_EQ(store.logs().size(), 5000);
    EXPECT_EQ(store.logs().back().level, u"warn");
    // Each of the 100 plain hellos writes two rows, the notice and the warning. Those 200 rows
    // push out messages 0 to 199.
    EXPECT_EQ(store.logs().front().message, u"200");
}

TEST(IntakeConversions, DateTakesPositiveMillisecondsOnly)
{
    const JSONValue ms(1700000000000.0);
    EXPECT_EQ(AppStore::date(&ms), QDateTime::fromString(QStringLiteral("2023-11-14T22:13:20Z"), Qt::ISODate));
    // A fraction is cut off, not rounded: 1.5 becomes 1 ms.
    const JSONValue fraction(1.5);
    EXPECT_EQ(AppStore::date(&fraction).toMSecsSinceEpoch(), 1);
    // Zero, negative numbers, text and null all fall back to the current time. The clock is read
    // before and after the call, and the result must lie between the two.
    const JSONValue others[] = {JSONValue(0), JSONValue(-1), JSONValue("1700000000000"), JSONValue()};
    for (const JSONValue& v : others) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 got = AppStore::date(&v).toMSecsSinceEpoch();
        EXPECT_GE(got, before) << v.preview().toStdString();
        EXPECT_LE(got, QDateTime::currentMSecsSinceEpoch());
    }
    EXPECT_GE(AppStore::date(nullptr).toMSecsSinceEpoch(), QDateTime::currentMSecsSinceEpoch() - 1000);
}

TEST(IntakeConversions, StringsTurnValuesIntoText)
{
    const JSONValue v = msg(R"({"a":"x","b":1,"c":null,"d":true,"e":{"z":1,"y":2},"f":2.5})");
    const auto s = AppStore::strings(&v);
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s.at("a"), u"x");
    EXPECT_EQ(s.at("b"), u"1");
    EXPECT_EQ(s.at("c"), u"null");
    EXPECT_EQ(s.at("d"), u"true");
    EXPECT_EQ(s.at("f"), u"2.5");
    // A nested object becomes multi-line JSON with its keys sorted: "z" was given first, yet "y"
    // is written first.
    const QString e = s.at("e");
    EXPECT_LT(e.indexOf(u"\"y\""), e.indexOf(u"\"z\""));
    EXPECT_TRUE(e.contains(u'\n'));
    // Only an object yields entries; an array or a null pointer gives an empty map instead of
    // failing.
    const JSONValue array = msg(R"([{"a":"x"}])");
    EXPECT_TRUE(AppStore::strings(&array).empty());
    EXPECT_TRUE(AppStore::strings(nullptr).empty());
}

} // namespace
