/*
 * Checks the value types behind the database feature: the names and subtitles of connections,
 * result sets written as CSV and JSON, and the reading of stored connections and history records.
 * Two small helpers build connections and result sets in memory, so no database takes part. The
 * CSV and JSON texts also go through a python3 process, so that a second parser has to agree with
 * the writer. The tests share no state and can run in any order.
 */
#include "api/BackendFiles.h"
#include "db/DBModels.h"
#include "json/StrictJSON.h"
#include "json/JSONValue.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace mirelto;

namespace {

DBConnection connection(DBKind kind)
{
    DBConnection c;
    c.kind = kind;
    return c;
}

DBResultSet table(QStringList columns, std::vector<DBResultSet::Row> rows)
{
    DBResultSet r;
    r.columns = std::move(columns);
    r.rows = std::move(rows);
    return r;
}

// Python's csv module reads `csv` and prints its rows as JSON.
JSONValue pythonCSVRows(const QString& csv)
{
    // The text goes in as bytes on stdin, and newline='' stops Python from translating line ends,
    // so a \r or \r\n inside a quoted cell comes back as it was written.
    const test::ProcessResult r = test::run(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import csv, io, json, sys\n"
                                              "text = sys.stdin.buffer.read().decode('utf-8')\n"
                                              "print(json.dumps(list(csv.reader(io.StringIO(text, newline='')))))")},
        30000, csv.toUtf8());
    EXPECT_TRUE(r.finished && r.exitCode == 0) << r.err.constData();
    // Output that does not parse becomes a default JSONValue instead of a read from an empty
    // optional; the caller asserts that it has an array before it uses the rows.
    return JSONValue::parseUtf8(r.out).value.value_or(JSONValue());
}

} // namespace

TEST(DBModels, NamesAndSubtitlesByKind)
{
    struct Case {
        DBConnection c;
        const char* displayName;
        QString subtitle;
    };
    DBConnection pg = connection(DBKind::postgres);
    pg.user = QStringLiteral("ana");
    pg.database = QStringLiteral("shop");
    DBConnection pgBare = connection(DBKind::postgres);
    // With neither user nor database the subtitle loses its "user@" part but keeps the slash:
    // db.test:5432/.
    pgBare.host = QStringLiteral("db.test");
    DBConnection named = pg;
    named.name = QStringLiteral("Production");
    DBConnection redis = connection(DBKind::redis);
    redis.port = 6380;
    redis.redisDB = 3;
    DBConnection lite = connection(DBKind::sqlite);
    lite.path = QDir::homePath() + QStringLiteral("/data/app.db");
    DBConnection elsewhere = connection(DBKind::sqlite);
    elsewhere.path = QStringLiteral("/srv/x.sqlite");
    DBConnection homeLike = connection(DBKind::sqlite);
    // There is no slash after the home path: a home of /home/ana gives /home/anaother/y.db. That
    // is a sibling folder, so a plain prefix match must not shorten it to "~".
    homeLike.path = QDir::homePath() + QStringLiteral("other/y.db");
    const std::vector<Case> cases = {
        {pg, "localhost", QStringLiteral("ana@localhost:5432/shop")},
        {pgBare, "db.test", QStringLiteral("db.test:5432/")},
        {named, "Production", QStringLiteral("ana@localhost:5432/shop")},
        {redis, "localhost", QStringLiteral("localhost:6380 \u00B7 db3")},
        {lite, "app.db", QStringLiteral("~/data/app.db")},
        {elsewhere, "x.sqlite", QStringLiteral("/srv/x.sqlite")},
        {homeLike, "y.db", homeLike.path},
        {connection(DBKind::sqlite), "", QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.c.displayName(), QString::fromUtf8(c.displayName)) << c.displayName;
        EXPECT_EQ(c.c.subtitle(), c.subtitle) << c.displayName;
    }
    const DBConnection fresh;
    // 36 is the length of a UUID written with hyphens and without braces.
    EXPECT_EQ(fresh.id.size(), 36);
    EXPECT_EQ(fresh.id, fresh.id.toUpper());
    EXPECT_EQ(fresh.kind, DBKind::postgres);
    EXPECT_EQ(fresh.port, 5432);
}

TEST(DBModels, CSVQuotesWhatNeedsItAndPythonReadsItBack)
{
    // The cells cover a comma, a quote, \n, \r, \r\n, a null, an empty string and text beyond
    // ASCII; the last row has one cell for three columns.
    const DBResultSet r = table({"id", "note, with comma", "q\"uote"},
                                {{QStringLiteral("1"), QStringLiteral("a,b"), QStringLiteral("say \"hi\"")},
                                 {QStringLiteral("2"), QStringLiteral("line\nbreak"), QStringLiteral("cr\rhere")},
                                 {QStringLiteral("3"), QStringLiteral("crlf\r\nend"), std::nullopt},
                                 {QStringLiteral("4"), QString(), QStringLiteral("é ✓")},
                                 {QStringLiteral("5")}});
    const QString csv = r.csv();
    EXPECT_TRUE(csv.startsWith(QStringLiteral("id,\"note, with comma\",\"q\"\"uote\"\n")));
    EXPECT_FALSE(csv.endsWith(QLatin1Char('\n')));
    const JSONValue rows = pythonCSVRows(csv);
    ASSERT_TRUE(rows.isArray()) << csv.toStdString();
    // The header and five rows. A line break inside a cell that was left unquoted would raise this
    // count.
    ASSERT_EQ(rows.size(), 6);
    const auto row = [&](qsizetype i) {
        QStringList out;
        for (const JSONValue& cell : rows.at(i).toArray())
            out << cell.toString();
        return out;
    };
    EXPECT_EQ(row(0), (QStringList{"id", "note, with comma", "q\"uote"}));
    EXPECT_EQ(row(1), (QStringList{"1", "a,b", "say \"hi\""}));
    EXPECT_EQ(row(2), (QStringList{"2", "line\nbreak", "cr\rhere"}));
    // Null reads back as empty text, just like the empty string in the next row: the CSV form does
    // not tell them apart.
    EXPECT_EQ(row(3), (QStringList{"3", "crlf\r\nend", ""}));
    EXPECT_EQ(row(4), (QStringList{"4", "", "é ✓"}));
    // A short row stays short; it is not padded to the number of columns.
    EXPECT_EQ(row(5), (QStringList{"5"}));

    EXPECT_EQ(table({"a", "b"}, {}).csv(), QStringLiteral("a,b"));
    EXPECT_EQ(table({}, {}).csv(), QString());
}

TEST(DBModels, JSONFormsMapColumnsToStringsAndNulls)
{
    // The column name "id" comes twice and the second row has one cell for three columns.
    const DBResultSet r = table({"id", "name", "id"}, {{QStringLiteral("1"), QStringLiteral("a/b"), QStringLiteral("9")},
                                                       {QStringLiteral("2")}});
    const auto all = JSONValue::parseUtf8(r.json().toUtf8());
    ASSERT_TRUE(all);
    // The later of two columns with one name wins, so "9" replaces "1". In the second row the
    // missing third cell counts as null and replaces "2" in the same way.
    EXPECT_EQ(*all.value, *JSONValue::parseUtf8(R"([{"id":"9","name":"a/b"},{"id":null,"name":null}])").value);
    EXPECT_TRUE(r.json().contains(QStringLiteral("\n  ")));
    EXPECT_EQ(*JSONValue::parseUtf8(r.rowJSON(1).toUtf8()).value, *JSONValue::parseUtf8(R"({"id":null,"name":null})").value);
    // Two rows make 0 and 1 the valid indexes, so 2 is the first one past the end.
    for (qsizetype bad : {qsizetype(-1), qsizetype(2), qsizetype(1000)})
        EXPECT_EQ(r.rowJSON(bad), QStringLiteral("{}"));
    EXPECT_EQ(table({"a"}, {}).json(), QStringLiteral("[]"));

    // Python's json module reads both forms.
    const test::ProcessResult py = test::run(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import json, sys\nd = json.load(sys.stdin)\nprint(d[0]['name'], len(d))")},
        30000, r.json().toUtf8());
    EXPECT_EQ(py.out.trimmed(), "a/b 2");
}

TEST(DBModels, StoredRecordsAreStrict)
{
    // Each case below makes one change to a copy of this record, so a wrong result points at that
    // change.
    const QByteArray good =
        R"({"database":"d","host":"h","id":"I","kind":"redis","name":"n","path":"","port":6379,"redisDB":2,"tls":true,"user":"u"})";
    struct Case {
        const char* name;
        QByteArray json;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"complete", good, true},
        {"no redisDB", QByteArray(good).replace(",\"redisDB\":2", ""), false},
        {"unknown kind", QByteArray(good).replace("\"redis\"", "\"mysql\""), false},
        {"kind in capitals", QByteArray(good).replace("\"redis\"", "\"Redis\""), false},
        {"port as text", QByteArray(good).replace("6379", "\"6379\""), false},
        {"port with a fraction", QByteArray(good).replace("6379", "6379.5"), false},
        {"tls as a number", QByteArray(good).replace("true", "1"), false},
        {"extra member", QByteArray(good).replace("{", "{\"x\":1,"), true},
    };
    for (const Case& c : cases) {
        // The good record stands before the changed one, so a refusal shows that one bad entry
        // fails the whole list instead of being skipped.
        const auto parsed = JSONValue::parseUtf8("[" + good + "," + c.json + "]");
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(DBConnection::listFromJSON(*parsed.value).has_value(), c.reads) << c.name;
    }
    const auto read = DBConnection::fromJSON(*JSONValue::parseUtf8(good).value);
    ASSERT_TRUE(read);
    EXPECT_EQ(DBConnection::fromJSON(read->toJSON()), read);

    const DBHistoryItem item{QStringLiteral("H"), 789123456.654321, QStringLiteral("I"), QStringLiteral("SELECT 1"), true,
                             1.25};
    const QByteArray written = item.toJSON().toCompactJson();
    EXPECT_EQ(DBHistoryItem::fromJSON(*JSONValue::parseUtf8(written).value), item) << "dates keep their fraction";
    EXPECT_FALSE(DBHistoryItem::fromJSON(*JSONValue::parseUtf8(QByteArray(written).replace("\"ok\":true,", "")).value));
    // The date is looked up in the form JSONValue::format gives it. If that differed from the
    // written text, nothing would be replaced and the record would still read, which fails this
    // check.
    EXPECT_FALSE(DBHistoryItem::fromJSON(*JSONValue::parseUtf8(QByteArray(written).replace(
                                                                    JSONValue::format(789123456.654321).toUtf8(),
                                                                    "\"2026-01-01T00:00:00Z\""))
                                              .value));
}
