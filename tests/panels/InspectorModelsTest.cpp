/*
 * Checks the models behind the query, navigation and storage pages. The query and storage models
 * sit on a store and follow the reports fed to it, while the navigation model is handed a parsed
 * snapshot by pointer and turns its tree into rows. The last test covers the storage editor's
 * draft, where the order of calls matters: select loads a value, later reports refresh it, and
 * editDraft detaches it from them.
 */
#include "panels/NavigationModel.h"
#include "panels/QueryModel.h"
#include "panels/StorageModel.h"

#include "FedStore.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"

#include <QAbstractItemModelTester>

#include <cmath>

using namespace mirelto;
using mirelto::test::msg;

namespace {

using FedStore = test::FedStore;

// Sets just the four fields that the state is worked out from.
QueryInfo query(const char* status, const char* fetchStatus, qint64 observers, bool stale)
{
    QueryInfo q;
    q.status = QString::fromLatin1(status);
    q.fetchStatus = QString::fromLatin1(fetchStatus);
    q.observers = observers;
    q.stale = stale;
    return q;
}

} // namespace

TEST(QueryState, TheFirstRuleThatHoldsNamesTheStateAndItsColour)
{
    struct Case {
        QueryInfo q;
        const char* state;
        QColor color;
    };
    // The order of the rules decides: fetching goes before error, paused before stale, and error
    // before fresh. With 0 observers a successful query is inactive even if stale. The test is for
    // exactly 0, so a count of -1 still gives fresh.
    const Case cases[] = {
        {query("error", "fetching", 0, false), "fetching", Theme::blue()},
        {query("success", "paused", 3, true), "paused", Theme::gray()},
        {query("error", "idle", 2, false), "error", Theme::red()},
        {query("pending", "idle", 1, false), "pending", Theme::purple()},
        {query("loading", "idle", 0, false), "pending", Theme::purple()},
        {query("success", "idle", 2, true), "stale", Theme::orange()},
        {query("success", "idle", 2, false), "fresh", Theme::green()},
        {query("success", "idle", 0, true), "inactive", Theme::gray()},
        // Exact, case-sensitive comparisons.
        {query("Error", "Fetching", 0, false), "inactive", Theme::gray()},
        {query("success", "idle", -1, false), "fresh", Theme::green()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QueryModel::state(c.q), QString::fromLatin1(c.state)) << c.q.status.toStdString() << "/"
                                                                        << c.q.fetchStatus.toStdString();
        EXPECT_EQ(QueryModel::color(QueryModel::state(c.q)), c.color) << c.state;
    }
}

TEST_F(FedStore, QueryPillsCountEveryQueryWhileTheFilterSearchesHashesOnly)
{
    QueryModel model(store);
    QAbstractItemModelTester tester(&model);
    EXPECT_FALSE(model.snapshot());
    feed(msg(R"({"t":"query.list","total":9,"queries":[
        {"hash":"[\"todos\"]","status":"success","fetchStatus":"idle","observers":1,"data":{"x":"secret"}},
        {"hash":"[\"user\",1]","status":"success","fetchStatus":"idle","observers":2,"stale":true},
        {"hash":"[\"Todos\",2]","status":"success","fetchStatus":"idle","observers":1},
        {"hash":"[\"todos\"]","status":"error","fetchStatus":"idle","error":"second of the same hash"}]})"));
    ASSERT_TRUE(model.snapshot());
    // The first and third queries are fresh, the second is stale and the last has failed. The
    // counts come from the four queries listed, not from the reported total of 9.
    const std::vector<std::pair<QString, int>> pills{{"error", 1}, {"fresh", 2}, {"stale", 1}};
    EXPECT_EQ(model.pills(), pills);
    model.setQuery("TODOS");
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.pills(), pills);
    model.setQuery("secret");
    // The word stands in the first query's data, which the filter does not search.
    EXPECT_EQ(model.rowCount(), 0);
    // The first of repeated hashes is the one found.
    ASSERT_TRUE(model.find("[\"todos\"]"));
    // The second query of this hash carries an error text, so an empty one proves that the first
    // was returned.
    EXPECT_TRUE(model.find("[\"todos\"]")->error.isEmpty());
    // The query is still "secret" and hides every row. Looking up a row depends on the filter,
    // while find above does not.
    EXPECT_EQ(model.rowOfHash("[\"todos\"]"), std::nullopt);
}

TEST(NavRoutes, ATreeOpensIntoDepthFirstRowsAndTheFirstOfRepeatedIdsWins)
{
    const NavSnapshot s = NavSnapshot::from(msg(R"({"routes":[
        {"key":"root","name":"Root","navigator":"stack","children":[
            {"key":"tabs","name":"Tabs","navigator":"tab","children":[
                {"key":"home","name":"Home","focused":true,"params":{"b":2,"a":1}},
                {"key":"dup","name":"First"}]},
            {"key":"dup","name":"Second","navigator":"modal"}]},
        {"key":"login","name":"Login"}]})"));
    NavRoutesModel model;
    QAbstractItemModelTester tester(&model);
    model.setSnapshot(&s);
    QStringList names;
    QList<int> depths;
    for (int r = 0; r < model.rowCount(); ++r) {
        names << model.index(r).data().toString();
        depths << model.index(r).data(NavRoutesModel::DepthRole).toInt();
    }
    // A route comes before its children, and a whole subtree before the next sibling: First,
    // inside Tabs, precedes Second, and Login follows all of Root.
    EXPECT_EQ(names, (QStringList{"Root", "Tabs", "Home", "First", "Second", "Login"}));
    EXPECT_EQ(depths, (QList<int>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(model.index(0).data(NavRoutesModel::PillRole).toString(), u"tab");
    EXPECT_EQ(model.index(1).data(NavRoutesModel::PillRole).toString(), u"stack");
    EXPECT_EQ(model.index(2).data(NavRoutesModel::PillRole).toString(), QString());
    // Params are written on one line with sorted keys, although the message sends b first.
    EXPECT_EQ(model.index(2).data(NavRoutesModel::SummaryRole).toString(), u"{\"a\":1,\"b\":2}");
    // Rows 3 and 4 share the id dup, and the earlier row in depth-first order is the one returned.
    EXPECT_EQ(model.rowOfId("dup"), 3);
    // Null is an accepted snapshot and leaves the list without rows.
    model.setSnapshot(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(NavRoutes, ATreeAtTheStoresDepthCapBecomesRowsWithoutRecursion)
{
    // As deep as a link message can nest (the parser's cap of 512 levels).
    QString json = QStringLiteral("{\"key\":\"leaf\",\"name\":\"Leaf\"}");
    // Each pass wraps the text in one more route, which costs two levels, an object and its
    // children array. 250 passes make 500; the leaf, the outer object and the routes array add
    // three, which stays within 512.
    for (int i = 0; i < 250; ++i)
        json = QStringLiteral("{\"key\":\"r%1\",\"name\":\"R\",\"children\":[%2]}").arg(i).arg(json);
    const NavSnapshot s = NavSnapshot::from(msg(("{\"routes\":[" + json + "]}").toUtf8().constData()));
    NavRoutesModel model;
    model.setSnapshot(&s);
    ASSERT_EQ(model.rowCount(), 251);
    // With one child per route, depth equals row number, from the outermost r249 at row 0 to the
    // leaf at row 250.
    for (int r = 0; r < model.rowCount(); ++r)
        ASSERT_EQ(model.depth(r), r);
    EXPECT_EQ(model.route(250).name, u"Leaf");
}

TEST(NavRoutes, ParamsAreOneSortedLineOrTheirPreview)
{
    // A high surrogate without its partner has no UTF-8 form, so a string holding it cannot be
    // written as JSON text.
    const QString lone(QChar(0xD800));
    struct Case {
        JSONValue params;
        QString line;
    };
    // Null params give an empty line rather than the word null, and slashes are written without an
    // escape.
    const Case cases[] = {
        {JSONValue(), QString()},
        {msg(R"({"b":{"y":[1,"/"]},"a":true})"), R"({"a":true,"b":{"y":[1,"/"]}})"},
        {JSONValue("text"), R"("text")"},
        {JSONValue(42), "42"},
        {JSONValue(false), "false"},
        // What the writer cannot write is shown by its preview.
        {JSONValue(std::nan("")), JSONValue(std::nan("")).preview()},
        {JSONValue::object({{"k", lone}}), JSONValue::object({{"k", lone}}).preview()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NavRoutesModel::paramsLine(c.params), c.line) << c.line.toStdString();
    // A row's summary is bounded.
    const QString big(1'000'000, u'x');
    const QString summary = NavRoutesModel::paramsLine(JSONValue::object({{"big", big}}), NavRoutesModel::summaryBytes);
    // The byte limit is not an exact length for the summary, so the test allows up to twice as
    // much and looks for the ellipsis that marks the cut.
    EXPECT_LT(summary.size(), 2 * NavRoutesModel::summaryBytes);
    EXPECT_TRUE(summary.endsWith(u'…'));
}

TEST_F(FedStore, StorageRowsAreSortedFilteredOnKeyOrValueAndOneBoundedLine)
{
    StorageModel model(store);
    QAbstractItemModelTester tester(&model);
    EXPECT_FALSE(model.current());
    JSONObject items;
    items.insert("b", "Plain");
    items.insert("B", "upper");
    items.insert("a\nkey", "first\nsecond");
    items.insert("big", QString(10'000'000, u'v'));
    items.insert(QString::fromUtf8("\xF0\x9F\x98\x80"), "astral");
    items.insert(QString::fromUtf8("\xEF\xBC\xA1"), "fullwidth");
    feed(JSONValue::object({{"t", "storage"}, {"name", "mmkv"}, {"items", JSONValue(items)}}));
    feed(JSONValue::object({{"t", "storage"}, {"name", "Async"}, {"items", JSONValue::object()}}));
    EXPECT_EQ(model.names(), (QStringList{"Async", "mmkv"}));
    // Nothing has been picked, so the first name in sorted order is current, although mmkv was
    // reported first.
    EXPECT_EQ(model.current(), u"Async");
    model.pick("mmkv");
    ASSERT_EQ(model.rowCount(), 6);
    QStringList keys;
    for (int r = 0; r < model.rowCount(); ++r)
        keys << model.keyAt(r);
    // Code-point order: U+FF21 before U+1F600, though UTF-16 sorts them the other way.
    EXPECT_EQ(keys, (QStringList{"B", "a\nkey", "b", "big", QString::fromUtf8("\xEF\xBC\xA1"),
                                 QString::fromUtf8("\xF0\x9F\x98\x80")}));
    // A cell stops at the first line break and marks the cut with an ellipsis, while keyAt returns
    // the key whole.
    EXPECT_EQ(model.index(1, 0).data().toString(), u"a…");
    EXPECT_EQ(model.index(1, 1).data().toString(), u"first…");
    EXPECT_EQ(model.index(3, 1).data().toString().size(), StorageModel::cellChars + 1);
    model.setQuery("PLAIN");
    // The match comes from the value "Plain", with case ignored.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.keyAt(0), u"b");
    model.setQuery("b ");
    // The query is not trimmed: with its trailing space it matches no key or value.
    EXPECT_EQ(model.rowCount(), 0);
    model.setQuery("b");
    // B, b and big match by key, in that order, which puts big at row 2. The key that is filtered
    // out has no row.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowOfKey("big"), 2);
    EXPECT_EQ(model.rowOfKey("a\nkey"), std::nullopt);

    // The pick stays while its storage is gone and comes back with it.
    feed(JSONValue::object({{"t", "storage"}, {"name", "mmkv"}, {"items", JSONValue::object()}}));
    // This report leaves mmkv empty, and it still stays current instead of giving way to Async.
    EXPECT_EQ(model.current(), u"mmkv");
}

TEST_F(FedStore, AnUntouchedDraftFollowsTheAppAndAnEditedOneStaysAsTyped)
{
    StorageModel model(store);
    feed(msg(R"({"t":"storage","name":"async","items":{"user":"{\"b\":1,\"a\":2}","note":" [1, 2"}})"));
    model.select("user");
    EXPECT_TRUE(model.editsSelection());
    // A value that parses as JSON is laid out with sorted keys. That layout is the baseline for
    // edits, so the draft counts as untouched although its text differs from the stored value.
    EXPECT_EQ(model.draft(), u"{\n  \"a\" : 2,\n  \"b\" : 1\n}");
    EXPECT_FALSE(model.draftEdited());
    feed(msg(R"({"t":"storage","name":"async","items":{"user":"{\"c\":3}","note":" [1, 2"}})"));
    EXPECT_EQ(model.draft(), u"{\n  \"c\" : 3\n}");
    // From here on the draft is the user's, so the next report with a new value for user must not
    // replace it.
    model.editDraft("typed");
    feed(msg(R"({"t":"storage","name":"async","items":{"user":"{\"d\":4}","note":" [1, 2"}})"));
    EXPECT_EQ(model.draft(), u"typed");
    // Gone from the report: the new-key form holding the old draft.
    feed(msg(R"({"t":"storage","name":"async","items":{"note":" [1, 2"}})"));
    EXPECT_FALSE(model.editsSelection());
    EXPECT_EQ(model.draft(), u"typed");
    model.select("note");
    // Selecting another key drops the typed draft. This value is not valid JSON, so it appears as
    // stored, leading space included.
    EXPECT_EQ(model.draft(), u" [1, 2");
    EXPECT_FALSE(model.draftEdited());
    model.select(std::nullopt);
    // Asking for no selection starts with an empty draft, unlike losing the selected key above,
    // which kept the text.
    EXPECT_EQ(model.draft(), QString());
    model.setNewKey("note");
    // The storage already holds note, so adding under that name would overwrite a value; other is
    // still free.
    EXPECT_TRUE(model.addReplaces());
    model.setNewKey("other");
    EXPECT_FALSE(model.addReplaces());
}
