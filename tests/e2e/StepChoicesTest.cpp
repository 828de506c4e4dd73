// What the step form offers from the focused app: the screen and testID
// walks, command titles and the plain-text body test.

#include "e2e/StepChoices.h"

#include "store/EventRecords.h"
#include "store/Snapshots.h"
#include "support/QtPrinters.h"
#include "support/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::test;

// A nameless route adds nothing itself, but its children are still walked, which is how Checkout
// gets in. The Home nested under Home is a repeat and is dropped, and an empty snapshot gives an
// empty list.
TEST(StepChoices, ScreensWalkParentsBeforeChildrenOnceEach)
{
    const NavSnapshot nav = NavSnapshot::from(msg(R"({"t":"nav","routes":[
        {"name":"Home","children":[{"name":"Cart"},{"name":"Home"}]},
        {"name":"","children":[{"name":"Checkout"}]}]})"));
    EXPECT_EQ(StepChoices::screens(nav), QStringList({"Home", "Cart", "Checkout"}));
    EXPECT_EQ(StepChoices::screens(NavSnapshot()), QStringList());
}

// The empty testID, the number 12 and the props that are a plain string all yield nothing. "Zeta"
// occurs on two nodes at different depths and is listed once.
TEST(StepChoices, TestIDsAreStringsOnceEachInCodePointOrder)
{
    const LayoutNode root = LayoutNode::from(msg(R"({"name":"View","props":{"testID":"zeta"},"children":[
        {"name":"A","props":{"testID":"Zeta"}},
        {"name":"B","props":{"testID":""}},
        {"name":"C","props":{"testID":12}},
        {"name":"D","props":"testID"},
        {"name":"E","props":{"testID":"alpha"},"children":[{"name":"F","props":{"testID":"Zeta"}}]},
        {"name":"G","props":{"testID":"\ue000"}},
        {"name":"H","props":{"testID":"\ud83d\ude00"}}]})"));
    // Code point order differs from UTF-16 order here: U+1F600 is stored as D83D DE00, which as
    // code units would sort before E000. Capital Z (5A) likewise comes before a (61).
    EXPECT_EQ(StepChoices::testIDs(root),
              QStringList({"Zeta", "alpha", "zeta", QString(QChar(0xE000)), QString::fromUtf8("\U0001F600")}));

    // Wide and deep trees are walked without recursion.
    LayoutNode wide;
    // Padding to five digits makes text order equal number order, so n00000 must come out first.
    for (int i = 0; i < 10000; ++i) {
        LayoutNode child;
        child.props = JSONValue::object({{"testID", QStringLiteral("n%1").arg(i, 5, 10, QChar('0'))}});
        wide.children.push_back(std::move(child));
    }
    const QStringList ids = StepChoices::testIDs(wide);
    ASSERT_EQ(ids.size(), 10000);
    EXPECT_EQ(ids.front(), u"n00000");
    LayoutNode deep;
    LayoutNode* at = &deep;
    // Deeper than any layout the store keeps.
    for (int i = 0; i < 2000; ++i) {
        // Each vector receives a single element, so the pointer to the new child stays valid while
        // the chain grows to 2,000 levels below the root.
        at->children.emplace_back();
        at = &at->children.back();
    }
    at->props = JSONValue::object({{"testID", "bottom"}});
    EXPECT_EQ(StepChoices::testIDs(deep), QStringList({"bottom"}));
}

// An empty body is not plain text, yet three spaces are. Bare scalars such as 42, true and null
// are JSON and so not plain, while the unclosed "{broken" fails to parse and is.
TEST(StepChoices, OnlyABodyThatReadsAsNoJSONAtAllIsPlainText)
{
    const struct {
        const char* body;
        bool plain;
    } cases[] = {
        {"", false},          {"hello world", true}, {"   ", true},     {R"({"a":1})", false},
        {"[1, 2]", false},    {"42", false},         {"true", false},   {"null", false},
        {R"("quoted")", false}, {"{broken", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepChoices::plainBody(QString::fromUtf8(c.body)), c.plain) << c.body;
    // The title comes first and the command's name follows the dot, so commands that share a title
    // can still be told apart.
    EXPECT_EQ(StepChoices::commandTitle(CommandInfo{"reload", "Reload", false}), QStringLiteral("Reload \u00B7 reload"));
}
