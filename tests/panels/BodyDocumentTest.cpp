#include "panels/BodyDocument.h"

#include "api/ApiResponse.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTextBoundaryFinder>
#include <QTemporaryDir>

using namespace mirelto;

namespace {

constexpr qsizetype shownLimitForTest = BodyDocument::shownLimit;

TEST(BodyDocument, OnlyAnArrayOrObjectIsJsonAndItIsWrittenPrettyWithSortedKeys)
{
    const struct {
        const char* text;
        bool json;
        const char* display;
    } cases[] = {
        {"   ", false, "   "},
        {"\n [1, 2]\n", true, "[\n  1,\n  2\n]"},
        {"[1, 2", false, "[1, 2"},
        {"\"word\"", false, "\"word\""},
        {"42", false, "42"},
        {R"({"b":1,"a":"x/y"})", true, "{\n  \"a\" : \"x\\/y\",\n  \"b\" : 1\n}"},
        {R"({"n":12345678901234567890})", true, "{\n  \"n\" : 12345678901234567890\n}"},
    };
    for (const auto& c : cases) {
        const BodyDocument d{QString::fromUtf8(c.text)};
        EXPECT_EQ(d.isJson(), c.json) << c.text;
        EXPECT_EQ(d.displayText(), QString::fromUtf8(c.display)) << c.text;
        EXPECT_EQ(d.kindLabel(), c.json ? u"application/json · UTF-8" : u"text · UTF-8");
        EXPECT_FALSE(d.truncated());
    }
}

TEST(BodyDocument, TheShownTextStopsAtTwoHundredThousandUserPerceivedCharacters)
{
    // Each "é" is two code units and one character.
    const QString accents = QStringLiteral("e\u0301").repeated(200'001);
    const BodyDocument d(accents);
    EXPECT_TRUE(d.truncated());
    EXPECT_EQ(d.shownText().size(), 400'000);
    EXPECT_EQ(d.displayText(), accents);

    QString big = QStringLiteral("{\"a\":\"") + QString(250'000, u'x') + QStringLiteral("\"}");
    const BodyDocument json(big);
    ASSERT_TRUE(json.isJson());
    EXPECT_TRUE(json.truncated());
    EXPECT_EQ(json.shownText().size(), 200'000);
    EXPECT_GT(json.displayText().size(), 250'000);
    EXPECT_FALSE(BodyDocument(QString(200'000, u'x')).truncated());

    // The cut reads a growing window: a cluster across its first end, and
    // clusters longer than it holds, end where a whole-text reading ends.
    auto whole = [](const QString& text, qsizetype limit) {
        QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype i = 0; i < limit; ++i)
            f.toNextBoundary();
        return f.position();
    };
    const QString acrossEnd = QString(9, u'a') + u'e' + QString(100, QChar(0x0301)) + QString(50, u'b');
    EXPECT_EQ(BodyDocument::graphemeEnd(acrossEnd, 10), 110);
    const QString longClusters = QStringLiteral("e\u0301\u0301\u0301").repeated(250'000);
    EXPECT_EQ(BodyDocument::graphemeEnd(longClusters, shownLimitForTest), whole(longClusters, shownLimitForTest));
}

// The first part of a body shows exactly what the whole would, and completes
// to the whole; finds need no completion.
TEST(BodyDocument, TheFirstPartShowsWhatTheWholeShowsAndCompletesToIt)
{
    QString records = QStringLiteral("[");
    for (int i = 0; records.size() < 600'000; ++i)
        records += QStringLiteral(R"({"id":%1,"name":"item %1","url":"https://a.test/%1"},)").arg(i);
    records += QStringLiteral("{}]");
    const struct {
        const char* what;
        QString text;
        bool split;
    } cases[] = {
        {"small JSON", QStringLiteral(R"({"b":1,"a":[true]})"), false},
        {"text", QString(300'000, u'x'), false},
        {"JSON records", records, true},
        // Each "é" is two code units and three bytes: the first budget is too small.
        {"combining marks", QStringLiteral("{\"a\":\"") + QStringLiteral("e\u0301").repeated(400'000) + QStringLiteral("\"}"), true},
        // The shown text's last character is a cluster that the first budget cuts in two.
        {"a cluster across the budget", QStringLiteral("[\"") + QString(62'101, QChar(0xE9)) + QString(137'893, u'x') + u'e' +
                                            QString(100, QChar(0x0301)) + QString(900'000, u'y') + QStringLiteral("\"]"), true},
        {"broken JSON", QStringLiteral("{\"a\":") + QString(300'000, u'1'), false},
    };
    for (const auto& c : cases) {
        const BodyDocument whole(c.text);
        const BodyDocument first = BodyDocument::firstPart(c.text);
        EXPECT_EQ(!first.complete(), c.split) << c.what;
        EXPECT_EQ(first.isJson(), whole.isJson()) << c.what;
        EXPECT_EQ(first.shownText(), whole.shownText()) << c.what;
        EXPECT_EQ(first.truncated(), whole.truncated()) << c.what;
        EXPECT_EQ(first.find(QStringLiteral("item 7")), whole.find(QStringLiteral("item 7"))) << c.what;
        const BodyDocument completed = first.completed();
        EXPECT_TRUE(completed.complete()) << c.what;
        EXPECT_EQ(completed.displayText(), whole.displayText()) << c.what;
        EXPECT_EQ(completed.shownText(), whole.shownText()) << c.what;
    }
}

// Read from the bytes a text was decoded from, a body is what it is read
// from the text: ends that trimming treats alike or not, and bytes that are
// not UTF-8, whose decoded text differs.
TEST(BodyDocument, ReadFromItsBytesABodyIsWhatItIsReadFromItsText)
{
    const QByteArray cases[] = {
        R"( {"b":[1,"x/y"],"a":12345678901234567890} )",
        "\xc2\xa0{\"a\":1}",        // a no-break space, which only the text trims
        "{\"a\":1}\x0b",              // a vertical tab, likewise
        "{\"a\":\"\xff\"}",          // not UTF-8: its text holds U+FFFD and is JSON
        "\xef\xbb\xbf{\"a\":1}",     // a byte-order mark
        "{\"a\":1",
        "[1] [2]",
        "plain text",
    };
    for (const QByteArray& bytes : cases) {
        ApiResponse response;
        response.data = bytes;
        const QString text = response.text();
        const BodyDocument fromText(text);
        const BodyDocument fromBytes(text, true, bytes);
        EXPECT_EQ(fromBytes.isJson(), fromText.isJson()) << bytes.toStdString();
        EXPECT_EQ(fromBytes.displayText(), fromText.displayText()) << bytes.toStdString();
    }
}

QStringList paths(const QList<JSONValue::Hit>& hits)
{
    QStringList p;
    for (const JSONValue::Hit& h : hits)
        p << h.path;
    return p;
}

TEST(BodyDocument, TextIsFoundByLinesNumberedFromOneAndCutAtThreeHundred)
{
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << QStringLiteral("Match %1").arg(i) << QString();
    const BodyDocument many(lines.join(u'\n'));
    const QList<JSONValue::Hit> hits = many.find(QStringLiteral("mATCH"));
    ASSERT_EQ(hits.size(), 300);
    EXPECT_EQ(hits[0].path, u"1");
    EXPECT_EQ(hits[1].path, u"3");
    EXPECT_EQ(hits[299].path, u"599");
    EXPECT_EQ(hits[299].value, u"Match 299");
    EXPECT_EQ(hits[299].id, 299);

    const struct {
        const char* text;
        const char* query;
        QStringList paths;
    } cases[] = {
        {"a b\r\nab\r\nc d", " ", {"1", "3"}},   // CRLF lines, and one blank is a query
        {"a b\r\nab", "b\r", {}},                // the CR is no part of a line
        {"x\n\nx", "x", {"1", "3"}},
        {"abc", "", {}},                         // an empty query is no search
        {"ÄRGER", "ärger", {"1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths(BodyDocument(QString::fromUtf8(c.text)).find(QString::fromUtf8(c.query))), c.paths) << c.text;
    EXPECT_EQ(BodyDocument(QStringLiteral("a b\r\nab")).find(QStringLiteral("a"))[0].value, u"a b");
}

TEST(BodyDocument, JsonIsFoundOnlyThroughItsTree)
{
    const BodyDocument d(QStringLiteral(R"({"user":{"name":"Ann","id":12345678901234567890},"tags":["user"]})"));
    // Keys match even when values do not; the root is never a hit; lines are never searched.
    EXPECT_EQ(paths(d.find(QStringLiteral("USER"))), (QStringList{"$.tags[0]", "$.user"}));
    EXPECT_EQ(d.find(QStringLiteral("USER"))[1].value, u"{2}");
    EXPECT_EQ(paths(d.find(QStringLiteral("12345678901234567890"))), (QStringList{"$.user.id"}));
    EXPECT_TRUE(d.find(QStringLiteral("\" : ")).isEmpty());
}

// Python reads the copied text of a body back as the very value the app sent.
TEST(BodyDocument, PythonReadsTheDisplayTextAsTheSentValue)
{
    const QString body = QStringLiteral(
        R"({"big":12345678901234567890,"neg":-98765432109876543210,"f":1.5,"url":"https://a.test/x","u":"\u00e9\ud83d\ude00",)"
        R"("z":[null,true,false,{"b":[],"a":{}}],"s":"line\nbreak\t\"q\""})");
    const BodyDocument d(body);
    ASSERT_TRUE(d.isJson());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString& name, const QString& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    };
    write(QStringLiteral("sent.json"), body);
    write(QStringLiteral("shown.json"), d.displayText());
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys\n"
                                 "a=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                                 "b=json.load(open(sys.argv[2],encoding='utf-8'))\n"
                                 "sys.exit(0 if a==b and type(a['big']) is int else 1)"),
                  dir.filePath(QStringLiteral("sent.json")), dir.filePath(QStringLiteral("shown.json"))});
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString() << d.displayText().toStdString();
}

} // namespace
