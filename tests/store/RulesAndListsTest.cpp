/*
 * Exercises rule storage, the rule list sent as JSON, header text parsing and the capped list with
 * its change signals. Rules travel from setRules into Defaults and back through loadRules, while
 * activeRules puts test rules ahead of the saved ones. Defaults outlives a single test, so the
 * rule tests remove their key before and after use. The header and list tests work on local values
 * alone.
 */
#include "app/Composition.h"
#include "support/StoreTestSupport.h"

#include "platform/HeaderText.h"
#include "platform/Defaults.h"

#include <QSignalSpy>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// A complete rule that decodes; the test below swaps one piece of it at a time to make it fail.
const char* storedRule = R"({"id":"R1","enabled":true,"name":"n","method":"GET","url":"/api","action":"delay",
    "status":200,"headers":"A: 1","body":"","delayMs":2000,"onRequest":true,"onResponse":false,"error":"e"})";

TEST(Rules, SavedListKeepsEveryRuleThatDecodes)
{
    Defaults& d = Defaults::standard();
    d.remove(QStringLiteral("mirelto.rules"));
    EXPECT_TRUE(AppStore::loadRules().empty());

    d.setData(QStringLiteral("mirelto.rules"), QByteArray("[") + storedRule + "]");
    auto rules = AppStore::loadRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].action, NetRule::Action::delay);
    EXPECT_EQ(rules[0].delayMs, 2000);

    // Each pair spoils one field: a missing key, a number given as text, an action in the wrong
    // case, a number for a boolean and a fractional delay.
    struct Bad {
        const char* from;
        const char* to;
    } bad[] = {{R"("error":"e")", R"("x":"e")"},        {R"("status":200)", R"("status":"200")"},
               {R"("action":"delay")", R"("action":"Delay")"}, {R"("enabled":true)", R"("enabled":1)"},
               {R"("delayMs":2000)", R"("delayMs":2000.5)"}};
    for (const Bad& b : bad) {
        QByteArray text = QByteArray("[") + storedRule + "," + storedRule + "]";
        // Searching from the end hits the second copy, so the first stays intact and must still
        // load.
        text.replace(text.lastIndexOf(b.from), qstrlen(b.from), b.to);
        d.setData(QStringLiteral("mirelto.rules"), text);
        // The good rule survives its broken neighbour.
        EXPECT_EQ(AppStore::loadRules().size(), 1u) << b.to;
    }
    d.setData(QStringLiteral("mirelto.rules"), QByteArray("{}"));
    EXPECT_TRUE(AppStore::loadRules().empty());
    d.remove(QStringLiteral("mirelto.rules"));
}

TEST(Rules, SettingRulesSavesThemAndTestRulesGoFirst)
{
    Defaults::standard().remove(QStringLiteral("mirelto.rules"));
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    EXPECT_TRUE(store.rules().empty());
    NetRule mine = NetRule::make();
    mine.enabled = false;
    mine.headers = QStringLiteral("X-A: 1\nbroken line\nX-A: 2\n: empty");
    store.setRules({mine});
    EXPECT_EQ(AppStore::loadRules(), store.rules());
    // The second store has nothing but Defaults to read from, so equal rules prove that setRules
    // saved them.
    std::unique_ptr<AppStore> reloadedOwned = composeStore();
    AppStore& reloaded = *reloadedOwned;
    EXPECT_EQ(reloaded.rules(), store.rules());

    NetRule test = NetRule::make();
    test.action = NetRule::Action::fail;
    store.setTestRules({test});
    const auto active = store.activeRules();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].value(u"id").toString(), test.id);
    EXPECT_EQ(active[0].value(u"action").toString(), u"fail");
    EXPECT_FALSE(active[0].contains(u"name"));
    EXPECT_EQ(active[1].value(u"enabled"), JSONValue(false));
    // The line without a colon and the one without a name are dropped. X-A appears twice and the
    // later value wins, giving "2".
    EXPECT_EQ(active[1].value(u"headers"), msg(R"({"X-A":"2"})"));
    EXPECT_EQ(active[1].value(u"status"), JSONValue(200));
    Defaults::standard().remove(QStringLiteral("mirelto.rules"));
}

TEST(Rules, RuleActionIsANonEmptyText)
{
    EXPECT_EQ(AppStore::ruleAction(msg(R"({"action":"mock"})")), u"mock");
    EXPECT_EQ(AppStore::ruleAction(msg(R"({"action":""})")), std::nullopt);
    EXPECT_EQ(AppStore::ruleAction(msg(R"({"action":1})")), std::nullopt);
    EXPECT_EQ(AppStore::ruleAction(msg(R"({})")), std::nullopt);
}

TEST(HeaderTextParse, SkipsWhatItCannotRead)
{
    // Lines end at CRLF, a lone CR, LF or U+2028. The first colon splits a line, so "a:b" stays
    // whole, and names differ by case: X ends as 2 while x keeps 3.
    const auto h = HeaderText::parse(
        QStringLiteral("Accept: a:b\r\n  Spaced  :   \rno colon\n: starts with colon\u2028X: 1\nX: 2\nx: 3"));
    const std::map<QString, QString> want{{"Accept", "a:b"}, {"Spaced", ""}, {"X", "2"}, {"x", "3"}};
    EXPECT_EQ(h, want);
    EXPECT_TRUE(HeaderText::parse(QString()).empty());
}

TEST(CappedListFeed, SerialsSurviveDropsAndSignalsDescribeEachChange)
{
    CappedList<int> list(3);
    QSignalSpy appended(list.feed(), &ListFeed::appended);
    QSignalSpy dropped(list.feed(), &ListFeed::dropped);
    QSignalSpy changed(list.feed(), &ListFeed::rowChanged);
    QSignalSpy reset(list.feed(), &ListFeed::reset);
    for (int i = 0; i < 5; ++i)
        list.append(i);
    EXPECT_EQ(list.toVector(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(appended.count(), 5);
    EXPECT_EQ(dropped.count(), 2);
    // Five appends into room for three drop 0 and 1, so row 0 now carries serial 2 and serial 1
    // has no row.
    EXPECT_EQ(list.serial(0), 2);
    EXPECT_EQ(list.rowOfSerial(4), 2);
    EXPECT_EQ(list.rowOfSerial(1), std::nullopt);
    // The result is a row, not a value: the last item below 4 is 3, at row 1.
    EXPECT_EQ(list.findLast([](int v) { return v < 4; }), 1);

    list.replace(1, 30);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<qsizetype>(), 1);

    list.append(5);
    EXPECT_EQ(list.toVector(), (std::vector<int>{30, 4, 5}));

    list.appendAll({6, 7, 8, 9});
    EXPECT_EQ(list.toVector(), (std::vector<int>{7, 8, 9}));
    // Three held plus four new, less room for three, makes four dropped, reported by one signal.
    EXPECT_EQ(dropped.back()[0].value<qsizetype>(), 4);

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(reset.count(), 1);
}

} // namespace
