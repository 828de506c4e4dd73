/*
 * Runs a real store and its link server against a Python WebSocket client in a process of its own,
 * and compares the rules and breakpoint messages that arrive there with the expected JSON. A
 * message from the store crosses the socket to the script, which reports it as a line on its
 * standard output, where RulesPeer collects it. Messages to the store go in through the script's
 * standard input. The output is read only while the event loop runs, which is why the tests wait
 * with qWaitFor.
 */
#include "support/JSONText.h"

#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTest>

#include <memory>

using namespace mirelto;
using test::json;

namespace {

// One app played by an independent WebSocket client (Python's websockets),
// talking to the real link server of a real store.
class RulesPeer {
public:
    explicit RulesPeer(quint16 port)
    {
        // Only JSON lines may reach read(), so the error output stays apart and is fetched for
        // failure messages.
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { read(); });
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/network/rules_peer.py"), QString::number(port)});
    }
    ~RulesPeer()
    {
        // End of input tells the script that no more messages come. It has five seconds to leave
        // by itself before it is killed, and the second wait lets the process end before QProcess
        // is destroyed.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
    }

    bool waitOpen()
    {
        if (!QTest::qWaitFor([&] { return open_ || failed(); }, 15000))
            error_ = QStringLiteral("the peer did not connect: ") + QString::fromUtf8(process_.readAllStandardError());
        return open_;
    }
    void send(const JSONValue& message)
    {
        // One message per line, so the compact form without line breaks is needed.
        process_.write(message.toCompactJson() + '\n');
    }
    // Waits until the desktop wrote a message of kind `t` beyond the first `after`
    // messages, and returns everything received up to and including it.
    std::vector<JSONValue> until(const QString& t, size_t after = 0)
    {
        // Searches from after each time, so a message that came before the wait is found too.
        auto found = [&]() -> std::optional<size_t> {
            for (size_t i = after; i < received_.size(); ++i) {
                if (received_[i].value(u"t").toString() == t)
                    return i;
            }
            return std::nullopt;
        };
        (void)QTest::qWaitFor([&] { return found().has_value() || failed(); }, 10000);
        const auto at = found();
        if (!at)
            return {};
        // With after 2 and the match at 4, returns messages 2, 3 and 4. A failed peer or a timeout
        // gives an empty result instead.
        return std::vector<JSONValue>(received_.begin() + qsizetype(after), received_.begin() + qsizetype(*at) + 1);
    }
    size_t count() const { return received_.size(); }
    QString error() { return error_ + QString::fromUtf8(process_.readAllStandardError()); }

private:
    bool failed() const { return process_.state() == QProcess::NotRunning || !error_.isEmpty(); }
    void read()
    {
        buffer_ += process_.readAllStandardOutput();
        qsizetype nl;
        // A read may bring half a line or several. Complete lines are taken off the front and the
        // rest waits in buffer_ for the next read.
        while ((nl = buffer_.indexOf('\n')) >= 0) {
            const JSONValue event = json(buffer_.left(nl));
            buffer_.remove(0, nl + 1);
            const QString op = event.value(u"op").toString();
            if (op == u"open")
                open_ = true;
            else if (op == u"recv")
                received_.push_back(event.value(u"msg"));
            else
                error_ = event.value(u"text").toString();
        }
    }

    QProcess process_;
    QByteArray buffer_;
    bool open_ = false;
    std::vector<JSONValue> received_;
    QString error_;
};

struct RulesLink : ::testing::Test {
    quint16 port = test::freePort();
    std::unique_ptr<AppStore> store;
    std::unique_ptr<RulesPeer> peer;
    QUuid device;

    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        // Saved rules would make the answer to hello differ from the empty list expected below.
        Defaults::standard().remove(QStringLiteral("mirelto.rules"));
        store = composeStore(port);
        store->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->serverOK(); }, 10000))
            << "link server not listening: " << store->serverError().toStdString();
        peer = std::make_unique<RulesPeer>(port);
        ASSERT_TRUE(peer->waitOpen()) << peer->error().toStdString();
        // hello registers the device, whose id drain() needs, and is answered with the rules. A
        // size of 1 means that answer is the first message of all.
        peer->send(json(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone"})"));
        const auto answer = peer->until(QStringLiteral("rules"));
        ASSERT_EQ(answer.size(), 1u) << "no rules answer to hello: " << peer->error().toStdString();
        EXPECT_EQ(answer[0], json(R"({"t":"rules","list":[]})"));
        ASSERT_EQ(store->devices().size(), 1u);
        device = store->devices().front().id;
    }
    void TearDown() override
    {
        peer.reset();
        store.reset();
        Defaults::standard().remove(QStringLiteral("mirelto.rules"));
    }

    // Everything the app got since `after`, up to a marker written behind it:
    // the link keeps order, so nothing sent before the marker is still on its way.
    std::vector<JSONValue> drain(size_t after)
    {
        EXPECT_TRUE(store->send(JSONValue::object({{"t", "marker"}}), device));
        std::vector<JSONValue> got = peer->until(QStringLiteral("marker"), after);
        EXPECT_FALSE(got.empty()) << "marker never arrived: " << peer->error().toStdString();
        // until() returns the marker last, so it is taken off. An empty result after that means
        // the app got nothing.
        if (!got.empty())
            got.pop_back();
        return got;
    }
};

// Uses wire() itself, so comparing with it proves the number, order and choice of rules; details
// of a single rule are checked apart.
JSONValue listOf(std::initializer_list<const NetRule*> rules)
{
    JSONArray list;
    for (const NetRule* r : rules)
        list.push_back(r->wire());
    return JSONValue::object({{"t", "rules"}, {"list", JSONValue(std::move(list))}});
}

TEST_F(RulesLink, EveryChangeOfTheRulesSendsOneRulesMessageWithTestRulesFirst)
{
    NetRule mock = NetRule::make();
    mock.url = QStringLiteral("/api/login");
    // The line without a colon is dropped and the second X-A replaces the first, leaving
    // {"X-A":"2"} on the wire.
    mock.headers = QStringLiteral("X-A: 1\nno colon\nX-A: 2");
    NetRule slow = NetRule::make();
    slow.action = NetRule::Action::delay;
    slow.delayMs = 2500;
    NetRule fromTest = NetRule::make();
    fromTest.action = NetRule::Action::fail;
    fromTest.error = QStringLiteral("offline");

    std::vector<JSONValue> want;
    // Taken after the answer to hello, which therefore stays out of the comparison.
    size_t start = peer->count();

    store->setRules({mock});
    want.push_back(listOf({&mock}));
    store->setRules({mock, slow});
    want.push_back(listOf({&mock, &slow}));
    // Switching one rule off sends the whole list, the rule still in it.
    NetRule off = mock;
    off.enabled = false;
    store->setRules({off, slow});
    want.push_back(listOf({&off, &slow}));
    // A test run's rules go ahead of the user's.
    store->setTestRules({fromTest});
    // setTestRules() alone sends nothing, so the pair of calls makes one message. The same holds
    // for the pair that empties both lists, which gives six messages in all.
    store->broadcastRules();
    want.push_back(listOf({&fromTest, &off, &slow}));
    // Setting the same list again is still a change that is sent.
    store->setRules({off, slow});
    want.push_back(listOf({&fromTest, &off, &slow}));
    store->setTestRules({});
    store->setRules({});
    want.push_back(listOf({}));

    const std::vector<JSONValue> got = drain(start);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "change " << i;
    // In message 3 the test rule stands at 0 and the disabled one at 1.
    EXPECT_EQ(got[3].value(u"list").at(1).value(u"enabled"), JSONValue(false));
    EXPECT_EQ(got[3].value(u"list").at(1).value(u"headers"), json(R"({"X-A":"2"})"));
    EXPECT_FALSE(got[3].value(u"list").at(0).contains(u"name"));
}

TEST_F(RulesLink, BreakpointAnswersHaveTheirExactForms)
{
    // Id 5 is held twice, once per phase, as two separate hits. Later hits leave out method,
    // status, headers or body, and their answers show the values filled in: GET, 200 and empty.
    peer->send(json(R"({"t":"bp.hit","id":"5","phase":"request","request":{"method":"POST",
        "url":"https://x.dev/login","headers":{"Accept":"*/*","X-B":"1"},"body":"{\"u\":1}"}})"));
    peer->send(json(R"({"t":"bp.hit","id":"5","phase":"response","response":{"status":201,
        "headers":{"Content-Type":"application/json"},"body":"{\"ok\":true}"}})"));
    peer->send(json(R"({"t":"bp.hit","id":"6","phase":"request","request":{"url":"https://x.dev/a"}})"));
    peer->send(json(R"({"t":"bp.hit","id":"7","phase":"request","request":{"url":"https://x.dev/b"}})"));
    peer->send(json(R"({"t":"bp.hit","id":"8","phase":"response","response":{"body":"plain"}})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->breaks().size() == 5; }, 10000))
        << "hits held: " << store->breaks().size();

    // A copy, because resume() takes hits out of the store's list while the test still needs them
    // by index.
    const std::vector<BreakHit> hits = store->breaks();
    size_t start = peer->count();

    // Edit and continue: the edited request, its header text parsed again.
    BreakHit edited = hits[0];
    edited.method = QStringLiteral("PUT");
    edited.url = QStringLiteral("https://x.dev/login?again=1");
    edited.requestHeaders = QStringLiteral("Accept: */*\nnot a header\nX-B: 2");
    edited.requestBody = QStringLiteral("{\"u\":2}");
    store->resume(edited, false);
    // Continue a held response unchanged.
    store->resume(hits[1], false);
    // Abort carries nothing else.
    store->resume(hits[2], true);
    EXPECT_EQ(store->breaks().size(), 2u);
    // The rest unchanged, in list order.
    store->resumeAll();
    EXPECT_TRUE(store->breaks().empty());

    const std::vector<JSONValue> got = drain(start);
    // The unchanged response goes back with its JSON body laid out over lines, while the edited
    // request body goes out as typed. The edited header line without a colon is gone.
    const std::vector<JSONValue> want{
        json(R"({"t":"bp.resume","id":"5","phase":"request","request":{"method":"PUT",
            "url":"https://x.dev/login?again=1","headers":{"Accept":"*/*","X-B":"2"},"body":"{\"u\":2}"}})"),
        json(R"({"t":"bp.resume","id":"5","phase":"response","response":{"status":201,
            "headers":{"Content-Type":"application/json"},"body":"{\n  \"ok\" : true\n}"}})"),
        json(R"({"t":"bp.resume","id":"6","phase":"request","abort":true})"),
        json(R"({"t":"bp.resume","id":"7","phase":"request","request":{"method":"GET","url":"https://x.dev/b",
            "headers":{},"body":""}})"),
        json(R"({"t":"bp.resume","id":"8","phase":"response","response":{"status":200,"headers":{},
            "body":"plain"}})"),
    };
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "answer " << i;
}

} // namespace
