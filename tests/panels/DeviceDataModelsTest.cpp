/*
 * Checks the models behind the database and cache pages. Static helpers for query text, byte
 * counts and paths are called directly, and the result grid is handed a result by pointer. The
 * database and cache models sit on a store instead: the fixture feeds it device messages, and the
 * tests then read what the models make of them under picks, filters and sort orders.
 */
#include "panels/CacheModel.h"
#include "panels/DatabaseModel.h"

#include "localisation/L10n.h"

#include "FedStore.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"

#include <QAbstractItemModelTester>

#include <cmath>
#include <limits>

using namespace mirelto;
using mirelto::test::msg;

namespace {

using Fed = test::FedStore;

// Reads the display text of one column from top to bottom, so a single comparison covers both
// which rows are shown and their order.
QStringList column(const QAbstractItemModel& m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, c).data().toString();
    return out;
}

} // namespace

TEST(DatabaseQueries, ATableQueryQuotesItsNameAsOneIdentifier)
{
    struct Case {
        const char* kind;
        const char* table;
        const char* sql;
    };
    // A quote inside a name is doubled, which keeps the third name one identifier instead of
    // ending it early. The kind is compared by case: realm takes the bare table name, while Realm
    // gets the SQL form.
    const Case cases[] = {
        {"sqlite", "users", R"(SELECT * FROM "users" LIMIT 200)"},
        {"sqlite", R"(we"ird)", R"(SELECT * FROM "we""ird" LIMIT 200)"},
        {"sqlite", R"(x" ; DROP TABLE y; --)", R"(SELECT * FROM "x"" ; DROP TABLE y; --" LIMIT 200)"},
        {"realm", "Task", "Task"},
        {"Realm", "Task", R"(SELECT * FROM "Task" LIMIT 200)"},
    };
    for (const Case& c : cases) {
        DbInfo db;
        db.kind = QString::fromUtf8(c.kind);
        EXPECT_EQ(DatabaseModel::tableQuery(db, QString::fromUtf8(c.table)), QString::fromUtf8(c.sql)) << c.table;
    }
    DbResult r;
    r.total = 3;
    r.ms = 12.5;
    EXPECT_EQ(DatabaseModel::resultLine(r), u"3 rows · 12.5 ms");
    // A whole number of milliseconds is written without decimals, and the truncated flag alone
    // adds the suffix, even for a total of 3.
    r.ms = 12;
    r.truncated = true;
    EXPECT_EQ(DatabaseModel::resultLine(r), u"3 rows · 12 ms · first 1000 shown");
}

TEST(ResultGrid, CellsRowsAndCopiedRowsFollowTheColumns)
{
    DbResult r;
    r.columns = {"a", "b", "a"};
    r.rows = {msg(R"([1, "x", true, "extra"])").toArray(), msg("[null]").toArray(),
              msg(R"([[2, 1], {"b": 1, "a": "/"}, "null"])").toArray(), {}};
    ResultGridModel m;
    QAbstractItemModelTester tester(&m);
    m.setResult(&r);
    // The rows hold four, one, three and no cells under three headers, so the widest row sets the
    // column count and the fourth column has an empty header.
    ASSERT_EQ(m.columnCount(), 4);
    EXPECT_EQ(m.headerData(3, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(column(m, 0), (QStringList{"1", "NULL", "[2,1]", ""}));
    EXPECT_EQ(m.index(2, 1).data().toString(), u"{\"a\":\"/\",\"b\":1}");
    EXPECT_EQ(m.index(0, 3).data().toString(), u"extra");
    // Row 1 has a single cell. Its null is a value and shows as NULL, while the place beside it
    // has no data at all.
    EXPECT_FALSE(m.index(1, 1).data().isValid());
    EXPECT_EQ(m.index(1, 0).data(Qt::ForegroundRole).value<QColor>(), Theme::secondaryText());
    EXPECT_EQ(m.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), Theme::jsonNumber());
    // This cell is the string "null", not a null, so it takes the ordinary text colour.
    EXPECT_EQ(m.index(2, 2).data(Qt::ForegroundRole).value<QColor>(), Theme::text());
    EXPECT_EQ(ResultGridModel::cellText(JSONValue(std::nan(""))), JSONValue(std::nan("")).preview());

    // A later column of the same name wins; cells past the last column and
    // columns past a short row are left out.
    EXPECT_EQ(m.rowJSON(0), u"{\n  \"a\" : true,\n  \"b\" : \"x\"\n}");
    EXPECT_EQ(m.rowJSON(1), u"{\n  \"a\" : null\n}");
    EXPECT_EQ(m.rowJSON(3), u"{}");
    EXPECT_EQ(ResultGridModel::rowJSON(msg("[1]").toArray(), {"n"}), u"{\n  \"n\" : 1\n}");
    // One NaN keeps the whole row from being written as JSON, and a short form stands in for it.
    EXPECT_EQ(ResultGridModel::rowJSON({JSONValue(std::nan(""))}, {"n"}), u"{1}");

    // A megabyte cell is one bounded line; its full text is whole.
    DbResult big;
    big.columns = {"blob"};
    big.rows = {{JSONValue(QString(1'000'000, u'z') + u'\n')}};
    m.setResult(&big);
    EXPECT_EQ(m.index(0, 0).data().toString().size(), ResultGridModel::cellChars + 1);
    EXPECT_LE(m.index(0, 0).data(Qt::ToolTipRole).toString().size(), ResultGridModel::tipChars + 1);
    // The count is the million letters and the line break, so the full text loses nothing to the
    // one-line display.
    EXPECT_EQ(m.index(0, 0).data(ResultGridModel::FullTextRole).toString().size(), 1'000'001);
}

TEST_F(Fed, QueriesKeepAHistoryOfThirtyNewestFirst)
{
    DatabaseModel m(store);
    EXPECT_TRUE(m.databases().empty());
    feed(R"({"t":"db.list","databases":[{"name":"main","kind":"sqlite","tables":["a"]},{"name":"tasks","kind":"realm","tables":["Task"],"error":"locked"}]})");
    ASSERT_EQ(m.databases().size(), 2u);
    EXPECT_EQ(m.resolved()->name, u"main");
    m.pick("tasks");
    EXPECT_EQ(m.resolved()->name, u"tasks");
    m.pick("gone");
    // An unknown pick does not leave the page without a database: it falls back to the first one
    // listed.
    EXPECT_EQ(m.resolved()->name, u"main");

    m.run("  \n ");
    EXPECT_FALSE(m.resultID());
    m.run("\nSELECT 1\n");
    ASSERT_TRUE(m.result());
    // No app answers in this fixture, so the result that run creates keeps its starting time of
    // -1.
    EXPECT_EQ(m.result()->ms, -1);
    EXPECT_EQ(m.sql(), u"\nSELECT 1\n");
    m.run("SELECT 2");
    m.run("\nSELECT 1\n");
    // Running a query again moves it to the front instead of adding a second entry, and its line
    // breaks are kept.
    EXPECT_EQ(m.history(), (QStringList{"\nSELECT 1\n", "SELECT 2"}));
    for (int i = 0; i < 31; ++i)
        m.run(QStringLiteral("SELECT %1").arg(100 + i));
    // The loop runs SELECT 100 to SELECT 130, which is 31 queries, so a cap of thirty pushes out
    // SELECT 100 along with the earlier ones.
    EXPECT_EQ(m.history().size(), DatabaseModel::historyCap);
    EXPECT_EQ(m.history().front(), u"SELECT 130");
    EXPECT_EQ(m.history().back(), u"SELECT 101");
}

TEST(CacheSizes, SizesBecomeByteCountsAndPathsStayInsideTheirFile)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    // Converting a double outside the range of qint64 is undefined in C++, so such sizes must be
    // clamped first. 9.3e18 lies just above the maximum of about 9.22e18. NaN becomes 0, and 1.9
    // is cut to 1.
    const std::pair<double, qint64> sizes[] = {
        {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), top}, {-std::numeric_limits<double>::infinity(), bottom},
        {1e300, top}, {-1e300, bottom}, {9.3e18, top}, {-5, -5}, {1.9, 1}, {3145728, 3145728},
    };
    for (const auto& [size, count] : sizes)
        EXPECT_EQ(CacheModel::bytes(size), count) << size;
    // Paths are judged by whole components: .. is refused wherever it stands, even in a/.., while
    // ..a and ... are ordinary names. Empty and absolute paths are refused as well.
    const std::pair<const char*, bool> paths[] = {
        {"", false}, {"/etc/passwd", false}, {"..", false}, {"a/../../b", false}, {"a/..", false},
        {"a/b.png", true}, {"..a/b", true}, {"a/...", true}, {"./x", true},
    };
    for (const auto& [path, safe] : paths)
        EXPECT_EQ(CacheModel::safePath(QString::fromUtf8(path)), safe) << path;
}

TEST_F(Fed, CacheBucketsOwnersFiltersAndSortFollowTheSnapshot)
{
    CacheModel m(store);
    QAbstractItemModelTester tester(&m);
    EXPECT_FALSE(m.snapshot());
    feed(R"({"t":"cache","total":9,"roots":[{"id":"img","name":"Images","path":"/c/img","size":1e300,"count":3},{"id":"tmp","name":"Tmp","path":"/c/tmp","size":-1e300,"count":0}],
        "files":[
        {"root":"img","path":"a/file10.png","size":30,"kind":"image","owner":"expo"},
        {"root":"img","path":"a/File2.png","size":10,"kind":"image","owner":"Expo"},
        {"root":"img","path":"b/doc.pdf","size":500,"kind":"pdf"},
        {"root":"img","path":"b/data.json","size":-20,"kind":"data","owner":"expo"},
        {"root":"img","path":"huge.bin","size":1e300,"kind":"other","owner":"zz"}]})");
    ASSERT_TRUE(m.snapshot());
    // Five files give three buckets, since pdf has none of its own: doc.pdf is counted together
    // with huge.bin.
    ASSERT_EQ(m.buckets().size(), 3u);
    EXPECT_EQ(m.buckets()[0].kind, u"image");
    EXPECT_EQ(m.buckets()[0].size, 40);
    EXPECT_EQ(m.buckets()[0].count, 2);
    EXPECT_EQ(m.buckets()[1].kind, u"data");
    // Adding 500 to a size already clamped to the maximum would overflow, so the sum has to stop
    // at the limit.
    EXPECT_EQ(m.buckets()[2].size, std::numeric_limits<qint64>::max());
    EXPECT_EQ(m.barTotal(), std::numeric_limits<qint64>::max());
    // The roots report 1e300 and -1e300. Clamped to the largest and smallest qint64 they would add
    // up to -1, yet the total must be 0.
    EXPECT_EQ(m.folderTotal(), 0);
    // The empty entry comes from doc.pdf, which names no owner. Expo and expo are listed as two
    // owners.
    EXPECT_EQ(m.owners(), (QStringList{"", "Expo", "expo", "zz"}));
    EXPECT_EQ(m.caption(), u"Showing the 5 largest of 9 files");
    EXPECT_EQ(CacheKind::title("pdf"), u"Other");
    EXPECT_EQ(CacheKind::icon("pdf"), u"doc");
    EXPECT_EQ(CacheKind::color("pdf"), Theme::rgb(0x6B7280));

    // Size descending at first; names in file-name order, numbers by value.
    EXPECT_EQ(column(m, CacheModel::fileColumn), (QStringList{"huge.bin", "doc.pdf", "file10.png", "File2.png", "data.json"}));
    m.sort(CacheModel::fileColumn, Qt::AscendingOrder);
    // The sort key is the whole path, though the cell shows just the last part: a/file10.png comes
    // before b/data.json.
    EXPECT_EQ(column(m, CacheModel::fileColumn), (QStringList{"File2.png", "file10.png", "data.json", "doc.pdf", "huge.bin"}));
    // Owners equal but for case keep the listing's order, either way round.
    m.sort(CacheModel::sourceColumn, Qt::AscendingOrder);
    EXPECT_EQ(column(m, CacheModel::fileColumn), (QStringList{"doc.pdf", "file10.png", "File2.png", "data.json", "huge.bin"}));
    m.sort(CacheModel::sourceColumn, Qt::DescendingOrder);
    // This is not the ascending order reversed, which would put data.json first among the three
    // expo files.
    EXPECT_EQ(column(m, CacheModel::fileColumn), (QStringList{"huge.bin", "file10.png", "File2.png", "data.json", "doc.pdf"}));
    m.sort(CacheModel::fileColumn, Qt::AscendingOrder);
    m.setQuery("EXPO");
    // The query ignores case and also looks at owners: none of these three paths contains the
    // word.
    EXPECT_EQ(m.rowCount(), 3);
    m.setKind("image");
    EXPECT_EQ(m.rowCount(), 2);
    m.toggleKind("image");
    EXPECT_EQ(m.kind(), QString());
    m.setOwner("Expo");
    // The owner filter compares by case, unlike the query, which is still set. Of the two
    // spellings just Expo passes.
    EXPECT_EQ(column(m, CacheModel::fileColumn), (QStringList{"File2.png"}));
    EXPECT_EQ(m.index(0, CacheModel::fileColumn).data(CacheModel::FolderRole).toString(), u"a");

    // No files: an empty bar whose total is one byte.
    feed(R"({"t":"cache","total":0,"roots":[{"id":"img","name":"Images","path":"/c/img","size":0,"count":0}],"files":[]})");
    EXPECT_TRUE(m.buckets().empty());
    EXPECT_EQ(m.barTotal(), 1);
    EXPECT_EQ(m.caption(), QString());
}
