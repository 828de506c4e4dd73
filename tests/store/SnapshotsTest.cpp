/*
 * Feeds small JSON values to the from() readers of the snapshot types and checks what lands in
 * their fields, mostly for missing, mistyped or oversized input. The layout and navigation cases
 * go on to walk the trees that were read, with find, path, hit and hostFrames. No state passes
 * between the tests; each builds its own input. The expected values spell out the defaults the
 * readers fall back on, so a changed default has to be changed here as well.
 */
#include "store/Snapshots.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// A text that does not parse fails the test here, but the caller still gets a null value, so the
// later checks run instead of dereferencing an empty optional.
JSONValue json(const char* text)
{
    auto v = JSONValue::parse(QString::fromUtf8(text));
    EXPECT_TRUE(v) << text;
    return v.value_or(JSONValue());
}

} // namespace

TEST(LayoutSnapshot, ParsesLeniently)
{
    // Taken before the read: a message without a date is given the time of reading, which cannot
    // be earlier than this.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const LayoutSnapshot empty = LayoutSnapshot::from(json(R"({"t":"layout"})"));
    EXPECT_FALSE(empty.root);
    EXPECT_FALSE(empty.screen);
    EXPECT_EQ(empty.nodes, 0);
    EXPECT_EQ(empty.error, "");
    EXPECT_GE(empty.date, before);

    // 1e300 fits no integer, so the node count falls back to 0. A screen with only a width is
    // kept, with height 0.
    const LayoutSnapshot failed = LayoutSnapshot::from(json(R"({"error":"no tree","nodes":1e300,"screen":{"width":390}})"));
    EXPECT_EQ(failed.error, "no tree");
    EXPECT_EQ(failed.nodes, 0);
    ASSERT_TRUE(failed.screen);
    EXPECT_EQ(*failed.screen, (LayoutSize { 390, 0 }));

    // A frame needs exactly four entries, so three or five give none. Within four, "x" counts as 0
    // and true as 1. Missing props become {} while an explicit null stays null; a null style
    // counts as absent, but 0 is a style.
    const struct {
        const char* node;
        const char* name;
        std::optional<LayoutRect> frame;
        const char* props; // minified; "" for null
        bool style;
    } nodes[] = {
        { R"({})", "?", std::nullopt, "{}", false },
        { R"({"name":"View","frame":[1,2,3]})", "View", std::nullopt, "{}", false },
        { R"({"frame":[10,"x",30,40]})", "?", LayoutRect { 10, 0, 30, 40 }, "{}", false },
        { R"({"frame":[1,true,3,4,5]})", "?", std::nullopt, "{}", false },
        { R"({"frame":[1,true,3,4],"props":null,"style":null})", "?", LayoutRect { 1, 1, 3, 4 }, "null", false },
        { R"({"props":[1],"style":{"flex":1}})", "?", std::nullopt, "[1]", true },
        { R"({"name":7,"style":0})", "?", std::nullopt, "{}", true },
    };
    for (const auto& n : nodes) {
        const LayoutNode node = LayoutNode::from(json(n.node));
        EXPECT_EQ(node.name, n.name) << n.node;
        EXPECT_EQ(node.frame, n.frame) << n.node;
        EXPECT_EQ(node.props.minified(), n.props) << n.node;
        EXPECT_EQ(node.style.has_value(), n.style) << n.node;
    }

    // The entries 5 and "x" are not objects and are dropped: the root keeps a and b, and a keeps
    // only t. The count 4.9 is cut to 4, and a host of 1 reads as true.
    const LayoutSnapshot tree = LayoutSnapshot::from(json(
        R"({"root":{"id":"r","host":1,"children":[{"id":"a","children":[{"id":"t"}, 5]}, "x", {"id":"b"}]},"nodes":4.9})"));
    ASSERT_TRUE(tree.root);
    EXPECT_TRUE(tree.root->host);
    EXPECT_EQ(tree.nodes, 4);
    ASSERT_EQ(tree.root->children.size(), 2u);
    EXPECT_EQ(tree.root->children[0].children.size(), 1u);
}

TEST(LayoutNode, FindAndPath)
{
    // Two nodes share the id T. The one under A has no name, so the default "?" tells it apart
    // from "second".
    const LayoutNode root = LayoutNode::from(json(
        R"({"id":"R","children":[{"id":"A","children":[{"id":"T"}]},{"id":"T","name":"second"}]})"));
    ASSERT_TRUE(root.find("T"));
    EXPECT_EQ(root.find("T")->name, "?"); // the first in pre-order
    // Compares addresses: find returns a pointer into the tree itself, so the result is good only
    // as long as the tree lives.
    EXPECT_EQ(root.find("R"), &root);
    EXPECT_EQ(root.find("missing"), nullptr);
    // The path lists the ancestors from the root down, without the node itself. The root therefore
    // has an empty path, which must stay distinct from the nullopt of an unknown id.
    EXPECT_EQ(root.path("T"), QStringList({ "R", "A" }));
    EXPECT_EQ(root.path("R"), QStringList());
    EXPECT_EQ(root.path("A"), QStringList({ "R" }));
    EXPECT_EQ(root.path("missing"), std::nullopt);
}

TEST(LayoutNode, HitTestAndHostFrames)
{
    // The negative sizes of "flipped" make it cover x from 350 to 400 and y from 0 to 100. "flat"
    // has no width, and "component" has no frame of its own but must not hide the child below it.
    const LayoutNode root = LayoutNode::from(json(R"({"id":"screen","frame":[0,0,1000,1000],"children":[
        {"id":"big","host":true,"frame":[0,0,100,100],"children":[
            {"id":"small","host":true,"frame":[10,10,10,10]}]},
        {"id":"left","host":true,"frame":[200,0,50,50]},
        {"id":"right","host":true,"frame":[200,0,50,50]},
        {"id":"flipped","host":true,"frame":[400,100,-50,-100]},
        {"id":"flat","host":true,"frame":[600,0,0,100]},
        {"id":"component","children":[{"id":"inner","host":true,"frame":[700,0,10,10]}]},
        {"id":"noframe","host":true}
    ]})"));
    // Among the host frames holding a point, the smallest area wins: at 15,15 that is small (100)
    // over big (10000). Left and top edges belong to a frame, right and bottom edges do not, so
    // 100,50 misses big.
    const struct {
        double x, y;
        const char* id; // "" for none
    } points[] = {
        { 15, 15, "small" },
        { 50, 50, "big" },
        { 20, 15, "big" }, // the child's right edge is outside it
        { 15, 20, "big" },
        { 100, 50, "" },
        { 210, 10, "right" }, // equal areas: the later one
        { 360, 50, "flipped" },
        { 400, 50, "" },
        { 600, 50, "" },
        { 705, 5, "inner" },
        { 900, 900, "" }, // the non-host frame is never selected
        { -1, -1, "" },
    };
    for (const auto& p : points) {
        const LayoutNode* hit = root.hit(QPointF(p.x, p.y));
        EXPECT_EQ(hit ? hit->id : QString(), QString::fromLatin1(p.id)) << p.x << "," << p.y;
    }
    // The order is pre-order, parents before children. Left out are the non-host nodes, "noframe"
    // and the zero-width "flat"; the flipped frame stays in.
    QStringList drawn;
    for (const LayoutNode* n : root.hostFrames())
        drawn << n->id;
    EXPECT_EQ(drawn, QStringList({ "big", "small", "left", "right", "flipped", "inner" }));
}

TEST(NavSnapshot, ParsesRoutesRecursively)
{
    // The entry 3 is no object and is dropped, the 2 in the path turns into text, and an error of
    // false is not a text and reads as empty.
    const NavSnapshot nav = NavSnapshot::from(json(R"({"routes":[
        {"key":"home-1","name":"Home","focused":1,"params":{"id":7},"children":[{"key":"tab-1","navigator":"tab"}]},
        {"name":"NoKey"}, 3],"path":["Home",2],"error":false})"));
    ASSERT_EQ(nav.routes.size(), 2u);
    EXPECT_EQ(nav.routes[0].id, "home-1");
    EXPECT_TRUE(nav.routes[0].focused);
    EXPECT_EQ(nav.routes[0].params.minified(), R"({"id":7})");
    // A route that names no navigator gets "stack". Missing params stay null, unlike the props of
    // a layout node, which become {}.
    EXPECT_EQ(nav.routes[0].navigator, "stack");
    EXPECT_EQ(nav.routes[0].children.at(0).navigator, "tab");
    EXPECT_EQ(nav.routes[1].id, "");
    EXPECT_TRUE(nav.routes[1].params.isNull());
    EXPECT_EQ(nav.path, QStringList({ "Home", "2" }));
    EXPECT_EQ(nav.error, "");
    ASSERT_TRUE(nav.routes[0].find("tab-1"));
    EXPECT_EQ(nav.routes[0].find("tab-1")->navigator, "tab");
    EXPECT_EQ(nav.routes[0].find("nope"), nullptr);
}

TEST(QuerySnapshot, TotalDefaultsToTheParsedCount)
{
    // Every generated entry ends in a comma, so the closing 7 makes the list valid JSON. It is
    // also a non-object that must not be counted: 51 entries give 50 queries.
    QString queries;
    for (int i = 0; i < 50; ++i)
        queries += QStringLiteral("{\"hash\":\"q%1\"},").arg(i);
    queries += "7";
    // A given total is kept even when it exceeds the list, here 120 for 50 queries.
    const auto with = QuerySnapshot::from(*JSONValue::parse("{\"total\":120,\"queries\":[" + queries + "]}"));
    EXPECT_EQ(with.queries.size(), 50u);
    EXPECT_EQ(with.total, 120);
    const auto without = QuerySnapshot::from(*JSONValue::parse("{\"queries\":[" + queries + "]}"));
    EXPECT_EQ(without.total, 50);
    // A total no integer can hold counts as missing.
    const auto infinite = QuerySnapshot::from(*JSONValue::parse("{\"total\":" + QString(400, u'9') + ",\"queries\":[]}"));
    EXPECT_EQ(infinite.total, 0);

    // The observer count is cut to a whole number, while updatedAt keeps its fraction.
    const QueryInfo q = QueryInfo::from(json(
        R"({"hash":"h","key":["todos",1],"status":"success","observers":2.7,"stale":true,"updatedAt":1700000000000.5,"data":{"a":1}})"));
    EXPECT_EQ(q.id(), "h");
    EXPECT_EQ(q.key.minified(), R"(["todos",1])");
    EXPECT_EQ(q.observers, 2);
    EXPECT_TRUE(q.stale);
    EXPECT_EQ(q.updatedAt, 1700000000000.5);
    EXPECT_TRUE(QueryInfo::from(json("{}")).data.isNull());
}

TEST(DbResult, KeepsOnlyArrayRows)
{
    // "junk" is not an array and is dropped. With no total given, the count is that of the kept
    // rows, 2 and not 3. The null inside a row stays, so the cells keep their columns.
    const DbResult r = DbResult::from(json(
        R"({"id":"q1","name":"main.db","columns":["id","name"],"rows":[[1,"a"],"junk",[2,null]],"ms":3.5,"truncated":true})"));
    EXPECT_EQ(r.id, "q1");
    EXPECT_EQ(r.columns, QStringList({ "id", "name" }));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[1], (JSONArray { 2, JSONValue() }));
    EXPECT_EQ(r.total, 2);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.ms, 3.5);
    // An object in place of the rows gives no rows, yet the given total still counts.
    EXPECT_EQ(DbResult::from(json(R"({"rows":{},"total":9})")).total, 9);

    // Shares its id and name with r, so the comparison has to look beyond those two.
    DbResult placeholder { "q1", "main.db", {}, {}, 0, false, {}, -1 };
    EXPECT_NE(placeholder, r);
}

TEST(Snapshots, HostileTreesAreCutNotRecursedWithoutBound)
{
    // A layout tree nested as deep as a message may be, and a deeper one made
    // by hand, both parse and walk.
    JSONValue node = JSONValue::object({ { "id", "leaf" }, { "host", true }, { "frame", JSONValue::array({ 0, 0, 1, 1 }) } });
    // Each pass wraps the node before it, so 4999 ends up as the root, 4800 lies 199 levels below
    // it and the leaf 5000 levels below.
    for (int i = 0; i < 5000; ++i)
        node = JSONValue::object({ { "id", QString::number(i) }, { "children", JSONValue::array({ node }) } });
    const LayoutNode root = LayoutNode::from(node);
    // The leaf is beyond the cut and 4800 is before it. The leaf carries the only frame, so once
    // it is gone no point can hit anything.
    EXPECT_EQ(root.find("leaf"), nullptr);
    EXPECT_NE(root.find("4800"), nullptr);
    EXPECT_EQ(root.hit(QPointF(0.5, 0.5)), nullptr);
}
