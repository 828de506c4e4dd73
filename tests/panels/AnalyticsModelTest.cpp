/*
 * Checks the model of analytics events over a capped list: which providers it names, which events
 * pass the provider and text filters, and how it keeps up as events arrive and old ones drop out.
 * The tests append to the list and read the model at once, without waiting. The model is given the
 * list and a function that picks the devices in view; kShown passes it and kHidden does not.
 */
#include "panels/AnalyticsModel.h"

#include "support/StoreTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <random>

using namespace mirelto;
using mirelto::test::msg;

namespace {

const QUuid kShown = QUuid::createUuid();
const QUuid kHidden = QUuid::createUuid();

AnalyticsEvent event(const QString& provider, const QString& name, const JSONValue& params = JSONValue(),
                     const QString& kind = QStringLiteral("event"), QUuid device = kShown)
{
    return AnalyticsEvent::make(device, QDateTime::currentDateTime(), provider, kind, name, params);
}

bool inView(const QUuid& d)
{
    return d == kShown;
}

QStringList names(const AnalyticsModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.entry(r).name;
    return out;
}

} // namespace

TEST(AnalyticsModel, ProvidersListInCodePointOrderAndTakeTheirPlaceInIt)
{
    CappedList<AnalyticsEvent> events(3000);
    AnalyticsModel m(events, inView);
    QSignalSpy changed(&m, &AnalyticsModel::providersChanged);
    // Five events, four in view: Zeta comes from the hidden device, so it is neither counted nor
    // listed. Upper-case letters have lower code points than lower-case ones, which puts Gamma
    // before beta.
    events.appendAll({event("beta", "a"), event("Delta", "b"), event("Gamma", "c"), event("beta", "d"),
                      event("Zeta", "hidden", {}, "event", kHidden)});
    EXPECT_EQ(m.providers(), (QStringList{"Delta", "Gamma", "beta"}));
    EXPECT_EQ(m.providerIndex("Delta"), 0);
    EXPECT_EQ(m.providerIndex("beta"), 2);
    EXPECT_EQ(m.providerIndex("Zeta"), -1);
    EXPECT_EQ(m.eventsInView(), 4);
    EXPECT_GE(changed.count(), 1);

    events.append(event("Alpha", "e"));
    EXPECT_EQ(m.providers(), (QStringList{"Alpha", "Delta", "Gamma", "beta"}));
    EXPECT_EQ(m.providerIndex("Delta"), 1);
    // An empty name is one more provider.
    events.append(event("", "f"));
    EXPECT_EQ(m.providers().front(), u"");

    // The filters never narrow the list.
    m.setProvider("beta");
    m.setQuery("zzz");
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.providers().size(), 5);
    m.setQuery("");
    EXPECT_EQ(names(m), (QStringList{"a", "d"}));
    // A provider whose events are gone stays selected with an empty list.
    m.setProvider("Nobody");
    EXPECT_EQ(m.rowCount(), 0);
}

TEST(AnalyticsModel, ProvidersLeaveWithTheirLastEvent)
{
    CappedList<AnalyticsEvent> events(3);
    AnalyticsModel m(events, inView);
    events.appendAll({event("One", "1"), event("Two", "2"), event("Two", "3")});
    EXPECT_EQ(m.providers(), (QStringList{"One", "Two"}));
    // The list holds three, so a fourth event pushes out the single event of One, while Two keeps
    // both of its own.
    events.append(event("Three", "4"));
    EXPECT_EQ(m.providers(), (QStringList{"Three", "Two"}));
    events.appendAll({event("Three", "5"), event("Three", "6"), event("Three", "7")});
    EXPECT_EQ(m.providers(), QStringList{"Three"});
    EXPECT_EQ(m.eventsInView(), 3);
    events.clear();
    EXPECT_TRUE(m.providers().isEmpty());
    EXPECT_EQ(m.eventsInView(), 0);
}

TEST(AnalyticsModel, TextFindsTheNameThenTheCompactParameters)
{
    CappedList<AnalyticsEvent> events(3000);
    // Appended before the model exists, so its first pass over the list is tested here.
    events.appendAll({
        event("amp", "Checkout Started", msg(R"({"cart":{"total":59.9},"currency":"EUR"})")),
        event("amp", "screen_view", msg(R"({"url":"https://shop.test/a/b"})"), "screen"),
        event("amp", "no params"),
        event("amp", "greeting", JSONValue("hello")),
        event("seg", "identify", msg(R"({"b":1,"a":[true,null]})"), "identify"),
    });
    AnalyticsModel m(events, inView);
    // The query null finds the event without parameters, whose value is matched as null, and the
    // null inside identify. seg is a provider and screen a kind, and neither is searched. Keys are
    // matched in sorted order, a before b, though they were sent the other way round.
    struct Case {
        const char* query;
        QStringList shown;
    } cases[] = {
        {"CHECKOUT", {"Checkout Started"}},
        {"eur", {"Checkout Started"}},
        {"\"total\":59.9", {"Checkout Started"}},
        {"a/b", {"screen_view"}},
        {"null", {"no params", "identify"}},
        {"\"hello\"", {"greeting"}},
        {"{\"a\":[true,null],\"b\":1}", {"identify"}},
        {"seg", {}},
        {"screen\"", {}},
    };
    for (const Case& c : cases) {
        m.setQuery(c.query);
        EXPECT_EQ(names(m), c.shown) << c.query;
    }
}

TEST(AnalyticsModel, ParamsTextIsOneBoundedLine)
{
    EXPECT_EQ(AnalyticsModel::paramsText(JSONValue()), u"");
    // Keys are sorted and the line break stays an escape, which keeps the text on one line.
    EXPECT_EQ(AnalyticsModel::paramsText(msg(R"({"b":1,"a":"x/y\nz"})")), uR"({"a":"x\/y\nz","b":1})");
    EXPECT_EQ(AnalyticsModel::paramsText(JSONValue("hello")), u"\"hello\"");
    EXPECT_EQ(AnalyticsModel::paramsText(JSONValue(3.0)), u"3");
    const QString line = AnalyticsModel::paramsText(JSONValue::object({{"s", QString(1 << 20, u'x')}}));
    EXPECT_LE(line.size(), AnalyticsModel::paramsTextBytes + 64);
    EXPECT_TRUE(line.endsWith(u'\u2026'));
    JSONValue deep = JSONValue::array();
    // 499 wraps around one empty array give 500 levels, or 1,000 brackets if written out in full.
    for (int i = 0; i < 499; ++i)
        deep = JSONValue::array({deep});
    EXPECT_LE(AnalyticsModel::paramsText(deep).size(), AnalyticsModel::paramsTextBytes + 64);
}

TEST(AnalyticsModel, FollowsBatchesAndDropsLikeAFreshPass)
{
    CappedList<AnalyticsEvent> events(40);
    AnalyticsModel m(events, inView);
    // Aborts the run when the changes the model announces do not match its rows.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setProvider("p1");
    m.setQuery("x");
    std::mt19937 rng(5);
    for (int round = 0; round < 50; ++round) {
        std::vector<AnalyticsEvent> batch;
        // 41 and 90 are more than the 40 the list holds, so such a batch loses some of its own
        // events; smaller ones push out older events once the list is full.
        const int n = std::array{1, 7, 39, 41, 90}[size_t(rng() % 5)];
        for (int i = 0; i < n; ++i)
            batch.push_back(event(QStringLiteral("p%1").arg(rng() % 3), rng() % 2 ? "x" : "y", JSONValue(int(rng() % 9)),
                                  "event", rng() % 4 ? kShown : kHidden));
        events.appendAll(std::move(batch));
        // Built after the append, it reads the finished list in one pass, while m has followed the
        // changes since round 0; both must agree.
        AnalyticsModel fresh(events, inView);
        fresh.setProvider("p1");
        fresh.setQuery("x");
        ASSERT_EQ(names(m), names(fresh)) << round;
        ASSERT_EQ(m.providers(), fresh.providers()) << round;
        ASSERT_EQ(m.eventsInView(), fresh.eventsInView()) << round;
    }
}
