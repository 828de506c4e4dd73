/*
 * Pins down how a rule is created, read from JSON, written back and described to the user. A rule
 * has two written forms: toJson() gives the stored one, which fromJson() must read back unchanged,
 * and wire() gives one without the name and with the headers as an object. Most tests run a table
 * of cases against a new rule or an altered copy of storedRule. Comparisons with English titles
 * need the language set first.
 */
#include "support/JSONText.h"

#include "localisation/L10n.h"
#include "rules/NetRule.h"

#include <QUuid>

using namespace mirelto;
using test::json;

namespace {

// Apart from "enabled", every member differs from what make() sets, so a member that decoding
// failed to copy would show up in the round trip.
const QByteArray storedRule = R"({"id":"R1","enabled":true,"name":"n","method":"GET","url":"/api","action":"delay",
    "status":-3,"headers":"A: 1","body":"b","delayMs":2000,"onRequest":false,"onResponse":true,"error":"e"})";

TEST(NetRule, NewRuleHasTheDefaultsAndAFreshUppercaseId)
{
    const NetRule a = NetRule::make();
    const NetRule b = NetRule::make();
    EXPECT_NE(a.id, b.id);
    // 32 hex digits and four hyphens; the form with braces would have 38 characters.
    EXPECT_EQ(a.id.size(), 36);
    EXPECT_EQ(a.id, a.id.toUpper());
    EXPECT_FALSE(QUuid::fromString(a.id).isNull());

    JSONValue encoded = a.toJson();
    EXPECT_EQ(encoded.size(), 13);
    // The id is new for each rule, so it is taken out before the rest is compared as a whole.
    encoded.remove(u"id");
    EXPECT_EQ(encoded, json(R"({"enabled":true,"name":"","method":"*","url":"","action":"mock","status":200,
        "headers":"Content-Type: application/json","body":"","delayMs":0,"onRequest":true,"onResponse":false,
        "error":"Network request failed"})"));

    JSONValue wire = a.wire();
    EXPECT_FALSE(wire.contains(u"name"));
    // One member fewer than the stored form, as the name is not sent.
    EXPECT_EQ(wire.size(), 12);
    wire.remove(u"id");
    EXPECT_EQ(wire, json(R"({"enabled":true,"method":"*","url":"","action":"mock","status":200,
        "headers":{"Content-Type":"application/json"},"body":"","delayMs":0,"onRequest":true,"onResponse":false,
        "error":"Network request failed"})"));
}

TEST(NetRule, DecodingNeedsEveryMemberWithItsExactType)
{
    const auto good = NetRule::fromJson(json(storedRule));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->action, NetRule::Action::delay);
    EXPECT_EQ(good->status, -3);
    EXPECT_FALSE(good->onRequest);
    EXPECT_EQ(good->toJson(), json(storedRule));

    struct Case {
        const char* from;
        const char* to;
    };
    // Each case swaps one fragment of the good rule, so a refusal can only come from that member.
    // They cover a missing member, null, wrong types, a fraction where an integer is needed, a
    // number beyond the integer range, and action names that are unknown or in the wrong case.
    const Case bad[] = {
        {R"("error":"e")", R"("x":"e")"},
        {R"("id":"R1")", R"("id":null)"},
        {R"("name":"n")", R"("name":1)"},
        {R"("headers":"A: 1")", R"("headers":{"A":"1"})"},
        {R"("status":-3)", R"("status":"200")"},
        {R"("status":-3)", R"("status":200.5)"},
        {R"("delayMs":2000)", R"("delayMs":true)"},
        {R"("delayMs":2000)", R"("delayMs":1e300)"},
        {R"("enabled":true)", R"("enabled":1)"},
        {R"("onResponse":true)", R"("onResponse":"true")"},
        {R"("action":"delay")", R"("action":"Mock")"},
        {R"("action":"delay")", R"("action":"")"},
        {R"("action":"delay")", R"("action":"throttle")"},
    };
    for (const Case& c : bad) {
        QByteArray text = storedRule;
        // If the fragment were not found, the rule would not be altered as intended and the case
        // would test nothing, so this stops the test.
        ASSERT_GE(text.indexOf(c.from), 0) << c.from;
        text.replace(text.indexOf(c.from), qstrlen(c.from), c.to);
        EXPECT_FALSE(NetRule::fromJson(json(text))) << c.to;
        // One bad rule makes the whole list fail here, even next to a good one; salvageList() is
        // the call that keeps the good ones.
        EXPECT_FALSE(NetRule::listFromJson(json("[" + storedRule + "," + text + "]"))) << c.to;
    }
    for (const char* member : {"id", "enabled", "name", "method", "url", "action", "status", "headers", "body",
                               "delayMs", "onRequest", "onResponse", "error"}) {
        JSONValue v = json(storedRule);
        v.remove(QString::fromUtf8(member));
        EXPECT_FALSE(NetRule::fromJson(v)) << "without " << member;
    }
    EXPECT_FALSE(NetRule::fromJson(json("[]")));

    // A member beyond the thirteen is read past and gone once written again.
    JSONValue extra = json(storedRule);
    extra.insert(QStringLiteral("colour"), "red");
    const auto withExtra = NetRule::fromJson(extra);
    ASSERT_TRUE(withExtra);
    EXPECT_FALSE(withExtra->toJson().contains(u"colour"));
}

TEST(NetRule, SalvagingKeepsEveryRuleThatDecodes)
{
    const NetRule::Salvaged s = NetRule::salvageList(
        json("[" + storedRule + R"(,{"id":"broken"},)" + QByteArray(storedRule).replace("R1", "R2") + ",7]"));
    // Of four elements, the first and third decode and keep their order. The object with only an
    // id and the number 7 make up the two unreadable ones.
    ASSERT_EQ(s.rules.size(), 2u);
    EXPECT_EQ(s.rules[0].id, u"R1");
    EXPECT_EQ(s.rules[1].id, u"R2");
    EXPECT_EQ(s.unreadable, 2);
    EXPECT_FALSE(s.notAList);
    // Something other than an array sets a flag of its own, which tells it apart from a list with
    // unreadable entries.
    EXPECT_TRUE(NetRule::salvageList(json("{}")).notAList);
}

TEST(NetRule, WireHeadersAreTheParsedHeaderText)
{
    struct Case {
        const char* text;
        const char* want;
    };
    // Lines without a colon or without a name are skipped, both LF and CR LF end a line, and only
    // the first colon splits, so "Accept: a:b" keeps "a:b". When a name repeats, the later value
    // stands.
    const Case cases[] = {
        {"X-A: 1\nno colon here\nX-A: 2", R"({"X-A":"2"})"},
        {": no name\r\nAccept: a:b\r\n\r\nx-a: 3", R"({"Accept":"a:b","x-a":"3"})"},
        {"", "{}"},
    };
    for (const Case& c : cases) {
        NetRule r = NetRule::make();
        r.headers = QString::fromUtf8(c.text);
        EXPECT_EQ(r.wire().value(u"headers"), json(c.want)) << c.text;
        // The stored form keeps the text as typed, including the lines that wire() leaves out.
        EXPECT_EQ(r.toJson().value(u"headers").toString(), r.headers);
    }
}

TEST(NetRule, TitlesTipsAndEquality)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    struct TitleCase {
        const char* name;
        const char* url;
        const char* title;
    };
    // The name comes before the URL, and the URL before the general text. A name of one space
    // still counts, so the choice depends on emptiness without trimming.
    const TitleCase titles[] = {
        {"", "", "Any URL"}, {"", "/api", "/api"}, {"Login", "/api", "Login"}, {" ", "/api", " "}};
    for (const TitleCase& c : titles) {
        NetRule r = NetRule::make();
        r.name = QString::fromUtf8(c.name);
        r.url = QString::fromUtf8(c.url);
        EXPECT_EQ(r.title(), QString::fromUtf8(c.title)) << c.name << "|" << c.url;
    }

    struct HintCase {
        NetRule::Action action;
        const char* url;
        QStringList ids;
    };
    // The expected order is the URL hint, present only while the URL is empty, then the hint for
    // the action, then the one for the method.
    const HintCase hints[] = {
        {NetRule::Action::mock, "", {"rule.url", "rule.mockBody", "rule.method"}},
        {NetRule::Action::delay, "/a", {"rule.delay", "rule.method"}},
        {NetRule::Action::breakpoint, "/a", {"rule.breakpoint", "rule.method"}},
        {NetRule::Action::fail, "", {"rule.url", "rule.fail", "rule.method"}},
    };
    for (const HintCase& c : hints) {
        NetRule r = NetRule::make();
        r.action = c.action;
        r.url = QString::fromUtf8(c.url);
        QStringList ids;
        for (const IdleHint& h : r.idleHints())
            ids << h.id;
        EXPECT_EQ(ids, c.ids) << NetRule::rawValue(c.action).toStdString();
    }
    // A new rule has an empty URL, so its first hint is the one about URLs.
    EXPECT_TRUE(NetRule::make().idleHints()[0].text.contains(u"`/users/*/avatar`"));

    QStringList raws;
    for (NetRule::Action a : NetRule::allActions) {
        raws << NetRule::rawValue(a);
        // Raw names are what gets stored, so each action must come back from its own name.
        EXPECT_EQ(NetRule::actionFromRaw(NetRule::rawValue(a)), a);
        EXPECT_FALSE(NetRule::actionTitle(a).isEmpty());
        EXPECT_FALSE(NetRule::actionGuideText(a).isEmpty());
    }
    EXPECT_EQ(raws, (QStringList{"mock", "breakpoint", "delay", "fail"}));
    EXPECT_EQ(NetRule::actionTitle(NetRule::Action::mock), u"Mock response");
    // The match is case-sensitive: "mock" is known, "Mock" is not.
    EXPECT_EQ(NetRule::actionFromRaw(QStringLiteral("Mock")), std::nullopt);

    NetRule a = NetRule::make();
    // A copy keeps the id too, so the two are equal until the name changes; the same id alone does
    // not make rules equal.
    NetRule b = a;
    EXPECT_EQ(a, b);
    b.name = QStringLiteral("other");
    EXPECT_NE(a, b);
}

} // namespace
