/*
 * Pins down how the store's records form their ids, compare with each other and fill in defaults.
 * Records are built directly or through their make functions from one fixed device and time, so
 * two of them differ only by a drawn id or by the field a test changes. No order between the tests
 * is needed.
 */
#include "store/EventRecords.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {
const QUuid device("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
} // namespace

TEST(EventRecords, IdentitiesUseTheUpperCaseDeviceUuid)
{
    // The constant is written in lower case, as QUuid itself would print it, so the capitals must
    // come from the id.
    EXPECT_EQ(NetEntry::makeId(device, "7"), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F:7");
    BreakHit hit;
    hit.device = device;
    hit.requestId = "7";
    hit.phase = "response";
    EXPECT_EQ(hit.id(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F:7:response");
    // No phase is set here, and the id still ends in request.
    BreakHit held;
    held.device = device;
    held.requestId = "7";
    EXPECT_EQ(held.id(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F:7:request");

    CacheFile file;
    file.root = "images";
    file.path = "a/b.png";
    EXPECT_EQ(file.id(), "images/a/b.png");
}

TEST(EventRecords, RecordsWithDrawnIdsDifferEvenFromTheSameMessage)
{
    // The arguments are the same, so only the drawn ids tell the two apart. A copy keeps its id
    // and is therefore equal.
    const LogEntry a = LogEntry::make(device, when, "log", "hi", QString());
    const LogEntry b = LogEntry::make(device, when, "log", "hi", QString());
    EXPECT_NE(a, b);
    EXPECT_NE(a.id, b.id);
    LogEntry c = a;
    EXPECT_EQ(a, c);
    c.message = "other";
    EXPECT_NE(a, c);

    EXPECT_NE(ErrorEntry::make(device, when, "error", "Error", "m", "s"),
              ErrorEntry::make(device, when, "error", "Error", "m", "s"));
    EXPECT_NE(NavEvent::make(device, when, "A", "B"), NavEvent::make(device, when, "A", "B"));
}

TEST(EventRecords, MemberwiseEqualityIncludesJsonAndOptionals)
{
    const JSONValue action = *JSONValue::parse(R"({"type":"inc","by":1})");
    StateAction a = StateAction::make(device, "redux", when, StateAction::typeOf(action), action, 1.5,
                                      { StateChange { 0, "count", JSONValue(1), JSONValue(2) } }, false);
    StateAction b = a;
    EXPECT_EQ(a, b);
    b.changes[0].newValue.reset();
    EXPECT_NE(a, b);
    b = a;
    // The order of keys does not count, but true in place of 1 does.
    b.action = *JSONValue::parse(R"({"by":1,"type":"inc"})");
    EXPECT_EQ(a, b);
    b.action = *JSONValue::parse(R"({"by":true,"type":"inc"})");
    EXPECT_NE(a, b);

    NetEntry n1;
    n1.id = "x";
    NetEntry n2 = n1;
    n2.status = 200;
    EXPECT_NE(n1, n2);
    n1.status = 200;
    EXPECT_EQ(n1, n2);
}

TEST(EventRecords, DefaultsAndDerivedFields)
{
    // Only a string under type in an object is taken; a number there, a bare string or null gives
    // a question mark.
    const struct {
        JSONValue action;
        const char* type;
    } types[] = {
        { JSONValue("reset"), "?" },
        { *JSONValue::parse(R"({"type":"todos/add"})"), "todos/add" },
        { *JSONValue::parse(R"({"type":3})"), "?" },
        { JSONValue(), "?" },
    };
    for (const auto& t : types)
        EXPECT_EQ(StateAction::typeOf(t.action), QString::fromUtf8(t.type));

    // u with diaeresis and "!" are three UTF-8 bytes.
    EXPECT_EQ(WsFrame::make("s", device, when, false, QString::fromUtf8("\xc3\xbc!"), false, std::nullopt).size, 3);
    // A size that is passed in wins over the text's own three bytes.
    EXPECT_EQ(WsFrame::make("s", device, when, true, "abc", false, 10.0).size, 10);

    // A null last part is left out together with its separator.
    EXPECT_EQ(Device::makeKey(Device().app, "ios", "iPhone", QString()), "App|ios|iPhone");
    EXPECT_EQ(Device::makeKey("Shop", "web", "Chrome", "tab-1"), "Shop|web|Chrome|tab-1");
    EXPECT_TRUE(Device().connected);

    EXPECT_EQ(NetEntry().method, "GET");
    EXPECT_EQ(WsConnection().state, "connecting");
    EXPECT_EQ(BreakHit().status, 200);
    EXPECT_EQ(CacheFile().kind, "other");
    EXPECT_EQ(AnalyticsEvent().provider, "?");
}
