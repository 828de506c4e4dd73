/*
 * Checks how a layout snapshot becomes a list of rows, and how its frames are placed in a drawing
 * area. The row tests parse small JSON trees with tree(), run them through LayoutTree::rows() and
 * compare the result in the short notation of spell(). big() generates a deep tree for the walk
 * over many levels. The geometry test works out scale and origin for several screens, then maps
 * points and boxes between the area and the screen.
 */
#include "panels/LayoutRows.h"
#include "panels/WireframeGeometry.h"

#include "localisation/L10n.h"
#include "panels/LayoutPage.h"
#include "support/JSONText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mirelto;

namespace {

// Nodes written as "id:name" (a component) or "id:name!" (a native view);
// children in brackets.
LayoutSnapshot tree(const char* json)
{
    // Wraps the root node in a layout message, so the tests go through LayoutSnapshot::from() and
    // need to spell out only the tree.
    return LayoutSnapshot::from(test::json(QByteArray("{\"t\":\"layout\",\"root\":") + json + "}"));
}

// A sample app: root > App(c) > [View(h) > [Text(h) "Press button", Button(c) testID SubmitButton > [Touch(h)]],
//                                 Header(c) > [Title(h)], Five(h) testID 5]
const char* sample = R"({"id":"r","name":"Root","host":true,"children":[
  {"id":"app","name":"App","children":[
    {"id":"v","name":"View","host":true,"children":[
      {"id":"t","name":"RCTText","host":true,"text":"Press button"},
      {"id":"b","name":"Button","props":{"testID":"SubmitButton"},"children":[
        {"id":"touch","name":"RCTView","host":true}]}]},
    {"id":"h","name":"Header","props":[1],"children":[{"id":"title","name":"Title","host":true}]},
    {"id":"five","name":"Thing","host":true,"props":{"testID":5}}]}]})";

// Writes each row as one dot per depth, the node's id, and "+" unless the row is a leaf. ".v+" is
// node v at depth 1 with a control to open it.
QString spell(const std::vector<LayoutRow>& rows)
{
    QStringList out;
    for (const LayoutRow& r : rows)
        out << QStringLiteral("%1%2%3").arg(QString(r.depth, u'.'), r.node->id, r.leaf ? QString() : QStringLiteral("+"));
    return out.join(u' ');
}

TEST(LayoutTree, RowsByModeSwitchAndOpenSet)
{
    const LayoutSnapshot s = tree(sample);
    struct Case {
        const char* what;
        bool hostsOnly;
        QSet<QString> open;
        QString query;
        const char* rows;
    };
    // Holds just the nodes of the sample that have children, without the root, which never gets a
    // row.
    const QSet<QString> all {"app", "v", "b", "h"};
    const Case cases[] = {
        {"closed tree", false, {}, {}, "app+"},
        {"all open", false, all, {}, "app+ .v+ ..t ..b+ ...touch .h+ ..title .five"},
        {"open set of a node below a closed one", false, {"v", "b"}, {}, "app+"},
        {"native only lifts below hidden components", true, {}, {}, "v+ title five"},
        {"native only, open", true, all, {}, "v+ .t .touch title five"},
        {"search by name, text and testID, case folded", false, {}, QStringLiteral("BUTTON"), "t b"},
        {"search by testID alone", false, {}, QStringLiteral("submit"), "b"},
        {"search ignores the switch and the open set", true, {}, QStringLiteral("head"), "h"},
        {"a number testID is not searched", false, {}, QStringLiteral("5"), ""},
        {"a query of blanks searches blanks", false, {}, QStringLiteral(" "), "t"},
        {"every node is searched, each once", false, {}, QStringLiteral("t"), "t b touch title five"},
    };
    // Search results are flat: b has children, yet it appears without dots or "+". The query "t"
    // would also match the name "Root", so its absence there shows that the root is not searched.
    // "BUTTON" finds t through its text and b through its name and testID.
    for (const Case& c : cases)
        EXPECT_EQ(spell(LayoutTree::rows(s, c.hostsOnly, c.open, c.query)).toStdString(), c.rows) << c.what;

    // A root without children gives no rows, as the root itself is not listed.
    EXPECT_TRUE(LayoutTree::rows(tree(R"({"id":"r"})"), false, {}, {}).empty());
    // A native view whose children are only components keeps its control;
    // opening it adds no rows.
    const LayoutSnapshot hollow = tree(R"({"id":"r","children":[{"id":"n","host":true,"children":[{"id":"c"}]}]})");
    EXPECT_EQ(spell(LayoutTree::rows(hollow, true, {}, {})).toStdString(), "n+");
    EXPECT_EQ(spell(LayoutTree::rows(hollow, true, {"n"}, {})).toStdString(), "n+");
    // An empty snapshot has no root at all, and a search over it must cope with that.
    EXPECT_TRUE(LayoutTree::rows(LayoutSnapshot {}, false, {}, QStringLiteral("x")).empty());
}

TEST(LayoutTree, InitialOpenAndSharedIds)
{
    const LayoutSnapshot s = tree(sample);
    EXPECT_EQ(LayoutTree::initialOpen(s, 1), (QSet<QString> {"app"}));
    // Levels are counted from the root's children: app is level 1, and v, h and five are level 2.
    // Nodes without children are included too, as five shows.
    EXPECT_EQ(LayoutTree::initialOpen(s, 2), (QSet<QString> {"app", "v", "h", "five"}));
    EXPECT_TRUE(LayoutTree::initialOpen(s, 0).empty());
    EXPECT_TRUE(LayoutTree::initialOpen(tree(R"({"id":"r","children":[]})"), 6).empty());

    // Nodes sharing an id share their open state; find takes the first.
    const LayoutSnapshot twins = tree(R"({"id":"r","children":[{"id":"x","name":"A","children":[{"id":"a1"}]},
                                         {"id":"x","name":"B","children":[{"id":"b1"}]}]})");
    // One id in the open set opens both twins, so a1 and b1 are both listed.
    EXPECT_EQ(spell(LayoutTree::rows(twins, false, {"x"}, {})), QStringLiteral("x+ .a1 x+ .b1"));
    EXPECT_EQ(twins.root->find(QStringLiteral("x"))->name, QStringLiteral("A"));
}

// Levels of nine leaves and one node carrying the next level: deep and wide.
LayoutSnapshot big(int levels)
{
    QByteArray json = "{\"id\":\"r\",\"children\":[";
    int made = 0;
    for (int level = 0; level < levels; ++level) {
        // Every leaf can end in a comma because the "Deep" node always follows as the last child.
        // Its children array stays open for the next level and is closed by the loop further down.
        for (int i = 0; i < 9; ++i)
            json += "{\"id\":\"n" + QByteArray::number(made++) + "\",\"name\":\"N\",\"host\":true},";
        json += "{\"id\":\"n" + QByteArray::number(made++) + "\",\"name\":\"Deep\",\"children\":[";
    }
    json += "{\"id\":\"leaf\"}";
    for (int i = 0; i < levels; ++i)
        json += "]}";
    json += "]}";
    return LayoutSnapshot::from(JSONValue::object({{"t", "layout"}, {"root", *JSONValue::parseUtf8(json).value}}));
}

TEST(LayoutTree, TreesAtTheStoresDepthCapAreWalkedWhole)
{
    const LayoutSnapshot s = big(250);
    const QSet<QString> open = LayoutTree::initialOpen(s, 100000);
    // Each of the 250 levels has ten nodes, and the final leaf makes 2501. The level limit is far
    // above the depth, so every node below the root is in the set.
    EXPECT_EQ(open.size(), 2501);
    const auto rows = LayoutTree::rows(s, false, open, {});
    ASSERT_EQ(rows.size(), 2501u);
    EXPECT_EQ(rows.back().node->id, QStringLiteral("leaf"));
    EXPECT_EQ(rows.back().depth, 250);
    EXPECT_EQ(LayoutTree::rows(s, false, {}, QStringLiteral("deep")).size(), 250u);
    // Only the nine native leaves of each level remain, 2250 in all. The "Deep" nodes are
    // components, so no row has a visible parent.
    EXPECT_EQ(LayoutTree::rows(s, true, {}, {}).size(), 9u * 250) << "hidden components lift everything to depth 0";
}

TEST(LayoutPageText, CountHasNoSingular)
{
    EXPECT_EQ(LayoutPage::countText(42, QStringLiteral("en")), QStringLiteral("42 views"));
    EXPECT_EQ(LayoutPage::countText(42, QStringLiteral("ru")), QStringLiteral("42 view"));
    EXPECT_EQ(LayoutPage::countText(1, QStringLiteral("en")), QStringLiteral("1 views"));
}

TEST(WireframeGeometry, ScreenScaleAndPointer)
{
    struct Case {
        const char* what;
        const char* message;
        QSizeF area;
        QSizeF screen;
        double scale;
        QPointF origin;
    };
    const Case cases[] = {
        {"fallback screen", R"({"t":"layout"})", {390, 844}, {390, 844}, 1, {0, 0}},
        {"root frame", R"({"t":"layout","root":{"id":"r","frame":[0,0,414,896]}})", {828, 896}, {414, 896}, 1, {207, 0}},
        {"screen wins, centred", R"({"t":"layout","screen":{"width":100,"height":200},"root":{"frame":[0,0,5,5]}})",
         {400, 200}, {100, 200}, 1, {150, 0}},
        {"zero area", R"({"t":"layout"})", {0, 0}, {390, 844}, 0, {0, 0}},
        {"screen width 0", R"({"t":"layout","screen":{"width":0,"height":100}})", {50, 50}, {0, 100}, 0.5, {25, 0}},
    };
    // The scale is the smaller of the two ratios, and the drawing is centred. For the root frame
    // the ratios are 828/414 = 2 and 896/896 = 1, so the scale is 1 and the left margin (828 -
    // 414) / 2 = 207. With a screen width of 0 the height alone decides, 50/100 = 0.5, and x
    // starts at 50/2 = 25.
    for (const Case& c : cases) {
        const auto g = WireframeGeometry::make(LayoutSnapshot::from(test::json(c.message)), c.area);
        EXPECT_EQ(g.screen, c.screen) << c.what;
        EXPECT_DOUBLE_EQ(g.scale, c.scale) << c.what;
        EXPECT_EQ(g.origin, c.origin) << c.what;
        EXPECT_TRUE(std::isfinite(g.drawing().width())) << c.what;
    }
    // A square screen of 100 in an area 200 wide gives scale 1 and a left margin of 50. That
    // margin is taken off in toScreen(), 75 - 50 = 25, and added in box(), 10 + 50 = 60.
    const auto g = WireframeGeometry::make(LayoutSnapshot::from(test::json(R"({"t":"layout","screen":{"width":100,"height":100}})")),
                                           {200, 100});
    EXPECT_EQ(g.toScreen({75, 30}), QPointF(25, 30));
    EXPECT_FALSE(g.toScreen({10, 30})) << "outside the drawing";
    EXPECT_EQ(g.box({10, 20, 30, -10}), QRectF(60, 10, 30, 10)) << "negative sizes are normalised";
    // A frame with NaN or infinity gives no box. A huge but finite one does, and its width must
    // still be finite.
    EXPECT_FALSE(g.box({std::nan(""), 0, 10, 10}));
    EXPECT_FALSE(g.box({0, 0, INFINITY, 10}));
    const auto huge = g.box({0, 0, 1e300, 1e300});
    ASSERT_TRUE(huge);
    EXPECT_TRUE(std::isfinite(huge->width()));
}

} // namespace
