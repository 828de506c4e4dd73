/*
 * Checks the usage-event service against a scripted loopback HTTP server: what it posts, what
 * stays queued and what it stores. make() builds each service with a clock the test can move and
 * two timer intervals, so that a test decides whether a timer or flush() starts a send. The events
 * can then be seen in three places: the batches the server recorded, the queue in memory and the
 * JSON under telemetry.queue. The services share one settings store, so a second one made in a
 * test goes on from what the first left there.
 */
#include "service/Telemetry.h"

#include "service/AppInfo.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "support/ServiceFake.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <deque>
#include <limits>
#include <mutex>

using namespace mirelto;
using namespace mirelto::test;
using namespace std::chrono_literals;

namespace {

// The statistics endpoint on loopback: scripted statuses, then 200.
class StatisticsServer : public ServiceFake {
public:
    void answer(std::initializer_list<int> statuses)
    {
        for (int s : statuses)
            queue(ServerReply::text(s, "{}", "application/json"));
    }
    void answer(ServerReply reply) { queue(std::move(reply)); }

    size_t count() const { return requests().size(); }
    bool waitFor(size_t n) const { return waitForRequests(n); }
    ServerRequest request(size_t i) const { return requests().at(i); }
    JSONValue batch(size_t i) const { return body(request(i)); }
    QStringList names(size_t i) const
    {
        QStringList out;
        const JSONValue events = batch(i).value(u"events");
        for (const JSONValue& e : events.toArray())
            out << e.value(u"name").toString();
        return out;
    }
};

class Statistics : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        ASSERT_TRUE(server.start());
    }

    // A service as the application makes it at launch, with fast timers.
    std::unique_ptr<Telemetry> make(std::chrono::milliseconds firstSend = 10ms, std::chrono::milliseconds tick = 1h)
    {
        auto t = std::make_unique<Telemetry>(defaults);
        // The service asks for the time through this lambda, so setting clock also moves the time
        // of a running service.
        t->setClock([this] { return clock; });
        t->setIntervals(firstSend, tick);
        return t;
    }

    // The queue as stored after the current event-loop turn.
    JSONValue stored()
    {
        // track() does not write the store itself; the write comes with the event loop, which
        // therefore has to run before the store is read.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents();
        const auto data = defaults.data("telemetry.queue");
        if (!data)
            return JSONValue();
        auto parsed = JSONValue::parseUtf8(*data);
        return parsed.value ? *parsed.value : JSONValue();
    }

    static JSONValue inMemory(const Telemetry& t)
    {
        JSONArray out;
        for (const auto& e : t.queue())
            out.push_back(e.toJson());
        return JSONValue(std::move(out));
    }

    void idle(const Telemetry& t)
    {
        // This limit has to be longer than the service's own request timeout, since the test with
        // the silent server waits here for that to pass.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !t.sending(); }, 30000)) << "the batch ends";
    }

    Defaults& defaults = Defaults::standard();
    StatisticsServer server;
    // The 250 ms make a timestamp cut to whole seconds fail the comparison.
    QDateTime clock = QDateTime(QDate(2026, 3, 9), QTime(12, 0, 0, 250), Qt::UTC);
};

} // namespace

TEST_F(Statistics, AFreshProfileSendsTheLaunchInOneBatchOfExactlySixKeys)
{
    auto t = make();
    EXPECT_TRUE(t->enabled());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(t->installID()).hasMatch());
    EXPECT_EQ(defaults.string("telemetry.installId"), t->installID());
    t->start();
    ASSERT_TRUE(server.waitFor(1));

    const ServerRequest request = server.request(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/telemetry");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_FALSE(request.body.contains('\n'));
    EXPECT_FALSE(request.body.contains(": ")) << "compact JSON";
    const JSONValue expected = JSONValue::object({
        {"installId", t->installID()},
        {"platform", "linux"},
        {"appVersion", AppInfo::appVersion()},
        {"osVersion", AppInfo::osVersion()},
        {"locale", "en"},
        {"events", JSONValue::array({JSONValue::object(
                       {{"name", "app.launch"}, {"props", JSONValue::object()}, {"at", clock.toMSecsSinceEpoch()}})})},
    });
    EXPECT_EQ(server.batch(0), expected);

    // The server sees the request before the service sees the answer, and the queue shrinks only
    // with the answer.
    idle(*t);
    EXPECT_TRUE(t->queue().empty());
    EXPECT_EQ(stored(), JSONValue::array());
    EXPECT_EQ(defaults.string("telemetry.version"), AppInfo::appVersion());

    // The next run of the same version: the same installation, only a launch.
    auto again = make();
    EXPECT_EQ(again->installID(), t->installID());
    again->start();
    ASSERT_TRUE(server.waitFor(2));
    EXPECT_EQ(server.names(1), QStringList({"app.launch"}));
    EXPECT_EQ(server.batch(1).value(u"installId").toString(), t->installID());
}

TEST_F(Statistics, OnlyA200OrA400DropsTheBatchFromTheHead)
{
    server.answer({500});
    server.answer([] { ServerReply r; r.after = ServerReply::After::reset; r.raw = "garbage"; return r; }());
    server.answer({302, 204, 200});
    // The 20 ms tick makes the retries: a failed batch stays at the head and goes out again with a
    // later tick.
    auto t = make(10ms, 20ms);
    t->track("a", JSONValue::object({{"k", "1"}}));
    t->start();
    // 500, no response, 302 and 204 keep the events; the same batch comes again.
    ASSERT_TRUE(server.waitFor(5));
    // Requests 0 to 4 meet 500, the reset, 302, 204 and 200, so even the last still carries the
    // first batch.
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(server.batch(i).value(u"events"), server.batch(0).value(u"events")) << i;
    EXPECT_EQ(server.names(0), QStringList({"a", "app.launch"}));
    idle(*t);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->queue().empty(); }, 10000));

    // 250 queued: the 200 oldest go; a 400 drops them too, and only as many
    // as the batch held, never the events tracked meanwhile.
    t.reset();
    // With both timers at an hour and no start(), only flush() sends; the old service is gone
    // first, so its tick cannot add requests.
    t = make(1h, 1h);
    server.hold();
    server.answer({400});
    for (int i = 0; i < 250; ++i)
        t->track("e", JSONValue::object({{"i", QString::number(i)}}));
    t->flush();
    ASSERT_TRUE(server.waitFor(6));
    // Events in flight stay in the queue until the answer comes, so all 250 are still counted.
    EXPECT_EQ(t->queue().size(), 250u);
    t->track("meanwhile", JSONValue::object());
    server.release();
    idle(*t);
    ASSERT_EQ(server.batch(5).value(u"events").size(), 200);
    EXPECT_EQ(server.batch(5).value(u"events").at(0).value(u"props"), JSONValue::object({{"i", "0"}}));
    // 250 and the one tracked meanwhile, less the 200 sent, leaves 51, and the event numbered 200
    // is now the oldest.
    ASSERT_EQ(t->queue().size(), 51u);
    EXPECT_EQ(t->queue().front().props, JSONValue::object({{"i", "200"}}));
    EXPECT_EQ(t->queue().back().name, u"meanwhile");
    EXPECT_EQ(stored(), inMemory(*t));
    t->flush();
    ASSERT_TRUE(server.waitFor(7));
    EXPECT_EQ(server.batch(6).value(u"events").size(), 51);
}

TEST_F(Statistics, OneBatchIsInFlightAndSwitchingOffMeanwhileDropsNothingMore)
{
    server.hold();
    auto t = make(10ms, 20ms);
    t->start();
    ASSERT_TRUE(server.waitFor(1));
    EXPECT_TRUE(t->sending());
    t->flush();
    QTest::qWait(100);
    EXPECT_EQ(server.count(), 1u) << "ticks and flushes wait for the batch in flight";

    t->setEnabled(false);
    EXPECT_EQ(defaults.boolean("telemetry.enabled"), false);
    EXPECT_EQ(stored(), JSONValue::array());
    // The answer for one event now meets an empty queue, so dropping the batch must not count on
    // its events still being there.
    server.release();
    idle(*t);
    EXPECT_TRUE(t->queue().empty());

    // Off: nothing is queued or sent; on again, nothing comes back.
    t->track("x", JSONValue::object());
    EXPECT_TRUE(t->queue().empty());
    t->setEnabled(true);
    EXPECT_TRUE(t->queue().empty());
    QTest::qWait(100);
    EXPECT_EQ(server.count(), 1u);
}

TEST_F(Statistics, WithStatisticsOffTheVersionIsStillRecordedAndNothingElse)
{
    defaults.setBool("telemetry.enabled", false);
    auto t = make(10ms, 20ms);
    EXPECT_FALSE(t->enabled());
    t->start();
    t->track("tab.open", JSONValue::object({{"tab", "logs"}}));
    QTest::qWait(100);
    EXPECT_TRUE(t->queue().empty());
    EXPECT_EQ(server.count(), 0u);
    EXPECT_FALSE(defaults.contains("telemetry.queue"));
    // A later run with the switch on compares with this version, so updates made while it was off
    // are not reported afterwards.
    EXPECT_EQ(defaults.string("telemetry.version"), AppInfo::appVersion());

    // A switch stored as something else than a boolean means on.
    defaults.setString("telemetry.enabled", "no");
    EXPECT_TRUE(make()->enabled());
}

TEST_F(Statistics, AnUpdateIsReportedOnceAndASecondStartDoesNothing)
{
    defaults.setString("telemetry.version", "0.0.9");
    auto t = make(1h);
    t->start();
    ASSERT_EQ(t->queue().size(), 2u);
    EXPECT_EQ(t->queue()[0].name, u"app.launch");
    EXPECT_EQ(t->queue()[1].name, u"update.installed");
    EXPECT_EQ(t->queue()[1].props, JSONValue::object({{"from", "0.0.9"}}));
    t->start();
    EXPECT_EQ(t->queue().size(), 2u);
    EXPECT_EQ(t->findChildren<QTimer*>().size(), 1u) << "one tick timer";

    t.reset(); // quits: the queue is written
    auto next = make(1h);
    next->start();
    // Two events come back from the store and the launch makes three; a second update.installed
    // would make four.
    EXPECT_EQ(next->queue().size(), 3u) << "the same version again: a launch only";
    EXPECT_EQ(next->queue().back().name, u"app.launch");
}

TEST_F(Statistics, TheFirstTickOfANewUtcDayQueuesOneActiveEvent)
{
    // Held answers keep a tick's batch from being dropped while the events are counted.
    server.hold();
    clock = QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59, 900), Qt::UTC);
    auto t = make(1h, 15ms);
    t->start();
    QTest::qWait(60);
    const auto actives = [&] {
        return std::count_if(t->queue().begin(), t->queue().end(), [](const auto& e) { return e.name == u"app.active"; });
    };
    EXPECT_EQ(actives(), 0) << "a launch is no active day";
    // 23:59:59.900 plus 200 ms is 00:00:00.100 on 10 March, the next UTC day.
    clock = clock.addMSecs(200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return actives() == 1; }, 10000));
    // The clock stands still, so the ticks of these 60 ms all see the day already reported.
    QTest::qWait(60);
    EXPECT_EQ(actives(), 1) << "once per day";
    EXPECT_EQ(t->queue().back().at, clock.toMSecsSinceEpoch());
}

TEST_F(Statistics, StoredQueuesOfAnotherShapeReadAsEmptyAndLargeOnesAreTrimmedAtTheNextEvent)
{
    // One element that is no object empties the whole queue, even beside a good one, while an
    // object without props and at still counts as an event.
    const struct {
        const char* data;
        size_t events;
    } cases[] = {
        {"not json", 0},
        {R"({"name":"a"})", 0},
        {"[1]", 0},
        {R"([{"name":"a"},5])", 0},
        {R"([{"name":"a"},[]])", 0},
        {"[]", 0},
        {R"([{"name":"a","props":{"k":"v"},"at":5},{"name":"b"}])", 2},
    };
    for (const auto& c : cases) {
        defaults.setData("telemetry.queue", c.data);
        EXPECT_EQ(make()->queue().size(), c.events) << c.data;
    }
    auto kept = make();
    EXPECT_EQ(kept->queue().front().props, JSONValue::object({{"k", "v"}}));
    EXPECT_EQ(kept->queue().front().at, 5);
    defaults.setString("telemetry.queue", "[]");
    EXPECT_TRUE(make()->queue().empty()) << "a text is not the data the queue is kept in";

    JSONArray many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(JSONValue::object({{"name", "old"}, {"props", JSONValue::object()}, {"at", i}}));
    defaults.setData("telemetry.queue", JSONValue(std::move(many)).toCompactJson());
    auto big = make();
    EXPECT_EQ(big->queue().size(), 3000u);
    // Reading keeps all 3000; track() makes it 3001 and cuts to the newest 500, so 0 to 2500 go
    // and 2501 becomes the oldest.
    big->track("new", JSONValue::object());
    EXPECT_EQ(big->queue().size(), 500u);
    EXPECT_EQ(big->queue().back().name, u"new");
    EXPECT_EQ(big->queue().front().at, 2501);
}

TEST_F(Statistics, AFloodIsOneStoreWritePerTurnEqualToTheQueue)
{
    auto t = make();
    t->track("first", JSONValue::object());
    const JSONValue afterFirst = stored();
    ASSERT_EQ(afterFirst.size(), 1);
    // No event loop runs in here, so the pending write cannot fall between two events.
    for (int i = 0; i < 1000; ++i)
        t->track("device.connected", JSONValue::object({{"sdk", "rn"}, {"platform", QString::number(i)}}));
    // Nothing was written during the burst; the turn's one write holds it all.
    const auto raw = defaults.data("telemetry.queue");
    ASSERT_TRUE(raw);
    EXPECT_EQ(JSONValue::parseUtf8(*raw).value, afterFirst);
    const JSONValue after = stored();
    EXPECT_EQ(after.size(), 500);
    EXPECT_EQ(after, inMemory(*t));
    EXPECT_EQ(after.at(499).value(u"props").value(u"platform").toString(), u"999");

    // Written at quit too.
    t->track("last", JSONValue::object());
    // The store is read directly here, because stored() would run the event loop and so hide a
    // saveNow() that wrote nothing.
    t->saveNow();
    EXPECT_EQ(JSONValue::parseUtf8(*defaults.data("telemetry.queue")).value, inMemory(*t));
}

TEST_F(Statistics, AnUnencodableBodyDropsTheQueueAndABadAddressSendsAndDropsNothing)
{
    auto t = make(1h);
    // NaN has no form in JSON, so no batch with this event can be encoded.
    t->track("a", JSONValue::object({{"v", std::numeric_limits<double>::quiet_NaN()}}));
    t->track("b", JSONValue::object());
    for (const char* base : {"http://exa mple.test", "ftp://127.0.0.1", "", "not a url"}) {
        defaults.setString("service.api", base);
        // The address is read anew at each flush() and checked before the body is encoded;
        // otherwise the NaN would already empty the queue here.
        t->flush();
        EXPECT_FALSE(t->sending()) << base;
        EXPECT_EQ(t->queue().size(), 2u) << base;
    }
    defaults.setString("service.api", "http://127.0.0.1:1");
    // Now the body is reached. The queue goes as a whole, b included, and nothing is sent, so
    // nobody need listen on port 1.
    t->flush();
    EXPECT_FALSE(t->sending());
    EXPECT_TRUE(t->queue().empty());
    EXPECT_EQ(stored(), JSONValue::array());
    EXPECT_EQ(server.count(), 0u);
}

TEST_F(Statistics, AServerThatNeverAnswersTimesOutAndKeepsTheEvents)
{
    server.answer([] { ServerReply r; r.silent = true; return r; }());
    // The tick stays at an hour, so no retry follows the timeout and the queue is at rest when
    // checked.
    auto t = make(10ms);
    t->start();
    ASSERT_TRUE(server.waitFor(1));
    EXPECT_TRUE(t->sending());
    idle(*t);
    EXPECT_EQ(t->queue().size(), 1u);
    EXPECT_EQ(t->queue().front().name, u"app.launch");
}
