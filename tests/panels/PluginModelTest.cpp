/*
 * Feeds wire messages from two connected apps into a store and reads back the table a plugin page
 * would show. Each test builds its model on the fixture's store, so a message given to the store
 * reaches the model with no call on the model itself. Most results are read straight after the
 * message, while a change of selected device is waited for. The last test holds one long-lived
 * model against models built afresh from the same store.
 */
#include "app/Composition.h"
#include "panels/PluginModel.h"

#include "support/StoreTestSupport.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <random>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// Bare strings, numbers and null parse here because scalars are allowed at the top level. The
// result is dereferenced unchecked, so the text must be valid JSON.
JSONValue scalar(const char* json)
{
    return *JSONValue::parseUtf8(json, {.allowScalars = true}).value;
}

// The store reference is bound to what the pointer above it owns, and members are built in
// declaration order, so these two must keep their order.
struct Plugins : ::testing::Test {
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    QUuid a = QUuid::createUuid();
    QUuid b = QUuid::createUuid();

    // Both apps say hello before any row is sent, which gives each connection the device that
    // connToDevice looks up later.
    void SetUp() override
    {
        store.handle(a, msg(R"({"t":"hello","app":"A","platform":"ios"})"), false);
        store.handle(b, msg(R"({"t":"hello","app":"B","platform":"ios"})"), false);
    }
    void take(const QUuid& conn, const JSONValue& m) { store.handle(conn, m, false); }
    void row(const QUuid& conn, qint64 ts, const char* json)
    {
        take(conn, JSONValue::object({{"t", "plugin.event"}, {"id", "p"}, {"ts", double(ts)}, {"row", scalar(json)}}));
    }
    // Column 0 holds the time, so the plugin's own columns start at 1.
    QStringList cells(const PluginModel& m, int column) const
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, column).data().toString();
        return out;
    }
    // Ids tell apart rows whose text and time are equal, which comparing cells could not do.
    QList<QUuid> ids(const PluginModel& m) const
    {
        QList<QUuid> out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.event(r).id;
        return out;
    }
};

} // namespace

TEST_F(Plugins, ColumnsComeFromTheDeclarationElseTheOldestRow)
{
    PluginModel m(store, "p");
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(m.columns().isEmpty());
    EXPECT_EQ(m.title(), u"p");

    // Five keys written out of order give the four columns a to d in key order. The later row with
    // only z changes nothing, as the oldest row decides.
    row(a, 1000, R"({"b":"text","a":1,"c":{},"d":[1],"e":null})");
    row(a, 2000, R"({"z":1})");
    EXPECT_EQ(m.columns(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), u"Time");
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), u"b");
    EXPECT_EQ(m.index(0, 1).data().toString(), u"1");
    EXPECT_EQ(m.index(0, 2).data().toString(), u"text");
    // An object in a cell is shown by its number of members, so the empty one reads {0}.
    EXPECT_EQ(m.index(0, 3).data().toString(), u"{0}");
    EXPECT_EQ(m.index(0, 4).data().toString(), u"[1]");
    EXPECT_EQ(m.index(1, 1).data().toString(), u"") << "a declared key the row lacks";

    // A declaration replaces the columns taken from the row and is not held to four: six names
    // give six columns, and seven with the time.
    take(a, msg(R"({"t":"plugin","id":"p","title":"Queue","columns":["one","two","three","four","five","six"]})"));
    EXPECT_EQ(m.title(), u"Queue");
    EXPECT_EQ(m.columns().size(), 6);
    EXPECT_EQ(m.columnCount(), 7);

    // Every i divisible by 10, from 0 to 90, is named dup, which makes ten equal names among the
    // hundred. Declared names are neither capped nor merged.
    JSONArray many;
    for (int i = 0; i < 100; ++i)
        many.push_back(i % 10 == 0 ? QStringLiteral("dup") : QStringLiteral("c%1").arg(i));
    take(a, JSONValue::object({{"t", "plugin"}, {"id", "p"}, {"columns", JSONValue(std::move(many))}}));
    EXPECT_EQ(m.columns().size(), 100);
    EXPECT_EQ(m.columns().count("dup"), 10);
}

TEST_F(Plugins, ScalarRowsReadAsTheirValue)
{
    PluginModel m(store, "p");
    // The oldest row is not an object, so the table has the single column "value". A cell shows
    // just the first line of its text, which is why the object row below reads as a lone brace.
    row(a, 1000, R"("first line\nsecond")");
    row(a, 2000, R"({"k":"v"})");
    take(a, JSONValue::object({{"t", "plugin.event"}, {"id", "p"}, {"ts", 3000.0}, {"row", 3.0}}));
    take(a, JSONValue::object({{"t", "plugin.event"}, {"id", "p"}, {"ts", 4000.0}, {"row", true}}));
    take(a, JSONValue::object({{"t", "plugin.event"}, {"id", "p"}, {"ts", 5000.0}, {"row", JSONValue()}}));
    EXPECT_EQ(m.columns(), QStringList{"value"});
    EXPECT_EQ(cells(m, 1), (QStringList{"first line", "{", "3", "true", "null"}));

    // Asked for "value", an object without that key gives its whole indented JSON with sorted keys
    // and "/" escaped. Any other column that the row lacks, or that is asked of a scalar, gives an
    // empty text.
    struct Case {
        JSONValue row;
        const char* column;
        QString text;
    } cases[] = {
        {msg(R"({"b":"x/y","a":1})"), "value", "{\n  \"a\" : 1,\n  \"b\" : \"x\\/y\"\n}"},
        {scalar(R"("bare")"), "value", "bare"},
        {scalar("3.0"), "value", "3"},
        {scalar("null"), "value", "null"},
        {msg(R"({"s":"bare","n":2,"o":{"x":1}})"), "s", "bare"},
        {msg(R"({"s":"bare","n":2,"o":{"x":1}})"), "o", "{1}"},
        {msg(R"({"s":"bare"})"), "missing", ""},
        {scalar(R"("not an object")"), "s", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PluginModel::text(c.row, c.column), c.text) << c.column;

    // Huge and deep rows stay one bounded line.
    EXPECT_EQ(PluginModel::cellText(JSONValue(QString(1 << 20, u'x')), "value").size(), PluginModel::cellChars);
    // An empty array wrapped 499 times is 500 levels deep, and its cell is the opening bracket
    // alone.
    JSONValue deep = JSONValue::array();
    for (int i = 0; i < 499; ++i)
        deep = JSONValue::array({deep});
    EXPECT_EQ(PluginModel::cellText(deep, "value"), u"[");
    EXPECT_EQ(PluginModel::cellText(JSONValue::object({{"k", QString(1 << 20, u'y')}}), "k").size(),
              PluginModel::cellChars);
}

TEST_F(Plugins, RowsOfTheDevicesInViewInterleaveByDateAndTheSnapshotIsTheFocusedOnes)
{
    PluginModel m(store, "p");
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    row(a, 1000, R"("a1")");
    row(b, 1500, R"("b1")");
    row(a, 2000, R"("a2")");
    // This row arrives last but is dated before b1 and a2, so it has to be merged in ahead of
    // them. It shares its time with a1, and since the order of those two is left open they are
    // compared as a set.
    row(b, 1000, R"("b0")");
    const QStringList values = cells(m, 1);
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values.mid(2), (QStringList{"b1", "a2"}));
    EXPECT_TRUE(QSet<QString>(values.begin(), values.begin() + 2) == (QSet<QString>{"a1", "b0"}));

    take(a, msg(R"({"t":"plugin.data","id":"p","value":{"from":"a"}})"));
    take(b, msg(R"({"t":"plugin.data","id":"p","value":{"from":"b"}})"));
    const QUuid devA = store.connToDevice().value(a);
    const QUuid devB = store.connToDevice().value(b);
    ASSERT_TRUE(m.snapshot());
    // With no device selected either one may have the focus, so the expected snapshot is worked
    // out from the store.
    EXPECT_EQ(m.snapshot()->value(u"from").toString(), store.focusDevice()->id == devA ? u"a" : u"b");

    store.setSelectedDevice(devB);
    // The rows may follow the new selection only after the event loop has run, hence the wait.
    QTRY_COMPARE(cells(m, 1), (QStringList{"b0", "b1"}));
    EXPECT_EQ(m.snapshot()->value(u"from").toString(), u"b");

    // The query matches the text without "/" escaped, in any case.
    store.setSelectedDevice(std::nullopt);
    QTRY_COMPARE(m.rowCount(), 4);
    row(a, 3000, R"({"path":"A/B"})");
    m.setQuery("a/b");
    EXPECT_EQ(m.rowCount(), 1);
    // The space before the colon matches because the search runs over the indented form of the
    // row, not over the JSON as it was sent.
    m.setQuery("\"PATH\" :");
    EXPECT_EQ(m.rowCount(), 1);
    m.setQuery("");
    EXPECT_EQ(m.rowCount(), 5);

    // Clearing drops the gathered rows of both devices but leaves the snapshot in place.
    store.clearPlugin("p");
    EXPECT_EQ(m.gatheredCount(), 0);
    EXPECT_TRUE(m.snapshot());
}

// Rows arriving, dropping at the cap and cleared by the app leave the table as
// a fresh gathering would show it.
TEST_F(Plugins, MergesNewRowsLikeAFreshGathering)
{
    PluginModel m(store, "p");
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setQuery("7");
    // The fixed seed gives the same sequence on each run, so a failure at a given i can be
    // repeated.
    std::mt19937 rng(9);
    const QUuid conns[] = {a, b};
    qint64 ts = 1000;
    for (int i = 0; i < 3400; ++i) {
        const QUuid conn = conns[rng() % 2];
        // Steps of 0, 1 or 2 produce many equal times, within a device and across both, so the
        // merge must order ties just as a fresh gathering does.
        ts += qint64(rng() % 3);
        take(conn, JSONValue::object({{"t", "plugin.event"}, {"id", rng() % 5 ? "p" : "q"}, {"ts", double(ts)},
                                      {"row", JSONValue::object({{"n", i}})}}));
        // Only b clears its rows, so the merged table must lose one device's rows while the
        // other's stay. The next comparison after this is at i = 1746.
        if (i == 1700)
            take(b, msg(R"({"t":"plugin.clear","id":"p"})"));
        if (i % 97 == 0) {
            PluginModel fresh(store, "p");
            fresh.setQuery("7");
            ASSERT_EQ(ids(m), ids(fresh)) << i;
            ASSERT_EQ(m.gatheredCount(), fresh.gatheredCount()) << i;
        }
    }
    // The last comparison in the loop is at i = 3395, so this one covers the four messages after
    // it.
    PluginModel fresh(store, "p");
    fresh.setQuery("7");
    EXPECT_EQ(ids(m), ids(fresh));
}
