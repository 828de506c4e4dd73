/*
 * Checks how JSONTreeModel turns a JSON value into tree lines, and which lines stay open as that
 * value changes. The tests build values from JSON text with msg(), or in bulk with numbers() and
 * members(), and read the model back through labels(), text() and child(). They tell two updates
 * apart: setValue() keeps open the lines whose path still holds a container, while reset() forgets
 * them. The closing tests need no model: they check the static text functions, the last one with a
 * Python script that reads 400 texts back.
 */
#include "panels/JSONTreeModel.h"

#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace mirelto;
using mirelto::test::msg;
using LineKind = JSONTreeModel::LineKind;

namespace {

// Labels of the direct children in row order, so one comparison covers both which lines exist and
// how they are sorted.
QStringList labels(const JSONTreeModel& m, const QModelIndex& parent)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r)
        out << m.lineLabel(m.index(r, 0, parent));
    return out;
}

QString text(const QModelIndex& i)
{
    return i.data().toString();
}

// The child of `parent` labelled `label`.
QModelIndex child(const JSONTreeModel& m, const QModelIndex& parent, const QString& label)
{
    // A closed container reports no rows, so `parent` must be open before its children can be
    // found here. With no match the result is an invalid index.
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        if (m.lineLabel(i) == label)
            return i;
    }
    return {};
}

JSONValue numbers(int n)
{
    JSONArray a;
    for (int i = 0; i < n; ++i)
        a.push_back(i);
    return JSONValue(std::move(a));
}

JSONValue members(int n)
{
    JSONObject o;
    // Zero padding to four digits makes string order equal number order. Without it "k10" would
    // sort before "k2", and the row checks on large objects would not hold.
    for (int i = 0; i < n; ++i)
        o.insert(QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0')), i);
    return JSONValue(std::move(o));
}

} // namespace

TEST(JSONTreeModel, LinesShowSortedKeysCappedLevelsAndFullCounts)
{
    JSONTreeModel m(QStringLiteral("state"), msg(R"({"b":1,"a":[1,2],"B":{"x":null}})"));
    // In Fatal mode the tester aborts the process as soon as the model breaks a rule of
    // QAbstractItemModel, so it also guards the changes that no expectation below looks at.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex root = m.rootIndex();
    EXPECT_EQ(m.lineLabel(root), u"state");
    EXPECT_EQ(text(root), u"{3}");
    EXPECT_TRUE(m.isOpen(root));
    // Sorting is by character code, not by alphabet: the capital "B" comes before "a".
    EXPECT_EQ(labels(m, root), (QStringList{"B", "a", "b"}));
    const QModelIndex nested = child(m, root, "B");
    EXPECT_FALSE(m.isOpen(nested));
    // A closed container has no rows but still reports children, which is what lets a view offer
    // to open it.
    EXPECT_EQ(m.rowCount(nested), 0);
    EXPECT_TRUE(m.hasChildren(nested));
    EXPECT_EQ(text(nested), u"{1}");

    // 501 elements: positions 0–499, then one more line counting the rest.
    m.reset(QStringLiteral("list"), numbers(501));
    EXPECT_EQ(text(m.rootIndex()), u"[501]");
    ASSERT_EQ(m.rowCount(m.rootIndex()), 501);
    EXPECT_EQ(m.lineLabel(m.index(0, 0, m.rootIndex())), u"0");
    EXPECT_EQ(m.lineLabel(m.index(499, 0, m.rootIndex())), u"499");
    const QModelIndex more = m.index(500, 0, m.rootIndex());
    EXPECT_EQ(m.kind(more), LineKind::more);
    EXPECT_EQ(text(more), QStringLiteral("\u2026 1"));
    EXPECT_FALSE(m.canOpen(more));
    EXPECT_FALSE(m.flags(more).testFlag(Qt::ItemIsSelectable));

    m.reset(QStringLiteral("map"), members(1000));
    EXPECT_EQ(text(m.rootIndex()), u"{1000}");
    // 1000 members give 500 lines plus the one that counts the rest, 1000 - 500 = 500. The heading
    // still tells the full 1000.
    ASSERT_EQ(m.rowCount(m.rootIndex()), 501);
    EXPECT_EQ(m.lineLabel(m.index(0, 0, m.rootIndex())), u"k0000");
    EXPECT_EQ(m.lineLabel(m.index(499, 0, m.rootIndex())), u"k0499");
    EXPECT_EQ(text(m.index(500, 0, m.rootIndex())), QStringLiteral("\u2026 500"));
}

TEST(JSONTreeModel, ScalarsAndEmptyContainers)
{
    struct Case {
        const char* json;
        const char* shown;
        LineKind kind;
    } cases[] = {
        {"null", "null", LineKind::null},
        {"true", "true", LineKind::boolean},
        {"3.0", "3", LineKind::number},
        {"2.5", "2.5", LineKind::number},
        {"1e15", "1e+15", LineKind::number},
        {R"("say \"hi\"\nthere")", "\"say \"hi\"\nthere\"", LineKind::string},
        {"[]", "[0]", LineKind::array},
        {"{}", "{0}", LineKind::object},
    };
    // Six of the eight cases are bare scalars, hence allowScalars. The string case shows that a
    // line's text adds outer quotes but leaves inner quotes and line breaks unescaped.
    for (const Case& c : cases) {
        const JSONParseResult v = JSONValue::parseUtf8(c.json, {.allowScalars = true});
        ASSERT_TRUE(v) << c.json;
        JSONTreeModel m(QString(), *v.value);
        EXPECT_EQ(text(m.rootIndex()), QString::fromUtf8(c.shown)) << c.json;
        EXPECT_EQ(m.kind(m.rootIndex()), c.kind) << c.json;
        EXPECT_EQ(m.rowCount(m.rootIndex()), 0) << c.json;
    }
    // An empty nested array is a closed heading that has nothing to open.
    JSONTreeModel m(QString(), msg(R"({"e":[]})"));
    const QModelIndex e = m.index(0, 0, m.rootIndex());
    EXPECT_EQ(text(e), u"[0]");
    EXPECT_FALSE(m.canOpen(e));
    m.setOpen(e, true);
    EXPECT_EQ(m.rowCount(e), 0);
}

TEST(JSONTreeModel, OpenLinesSurviveNewValuesWhereTheirPathStillHoldsAContainer)
{
    JSONTreeModel m(QStringLiteral("s"), msg(R"({"user":{"name":"a","tags":[1,2]},"n":1,"list":[{"x":1}]})"));
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // This plain index is used again after each setValue(), which keeps the root line in place.
    // After reset() the root is fetched anew.
    const QModelIndex root = m.rootIndex();
    // Persistent indexes follow their line when rows move. "user" starts at row 2, after "list"
    // and "n", and is at row 3 once "a" has been added.
    QPersistentModelIndex user = child(m, root, "user");
    m.setOpen(user, true);
    QPersistentModelIndex tags = child(m, user, "tags");
    m.setOpen(tags, true);
    QPersistentModelIndex list = child(m, root, "list");
    m.setOpen(list, true);
    QPersistentModelIndex first = m.index(0, 0, list);
    m.setOpen(first, true);

    // The spy starts after the setOpen() calls above, so it counts only what happens from the
    // first setValue() on.
    QSignalSpy closed(&m, &JSONTreeModel::openChanged);
    // A key before "user", a changed leaf, a grown array; "list" turns into a number.
    m.setValue(msg(R"({"a":0,"user":{"name":"b","tags":[1,2,3]},"n":2,"list":5})"));
    EXPECT_EQ(labels(m, root), (QStringList{"a", "list", "n", "user"}));
    ASSERT_TRUE(user.isValid());
    EXPECT_TRUE(m.isOpen(user));
    EXPECT_TRUE(m.isOpen(tags));
    EXPECT_EQ(labels(m, tags), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(text(child(m, user, "name")), u"\"b\"");
    // The line for "list" survives because its key is still there. Only its open state goes, along
    // with the lines below it, so `first` becomes invalid.
    ASSERT_TRUE(list.isValid());
    EXPECT_FALSE(m.isOpen(list));
    EXPECT_FALSE(first.isValid());

    // The path holds an object again later: it comes back closed.
    m.setValue(msg(R"({"user":5,"list":[{"x":1}]})"));
    EXPECT_FALSE(tags.isValid());
    ASSERT_TRUE(user.isValid());
    EXPECT_FALSE(m.isOpen(user));
    ASSERT_GE(closed.count(), 1);
    m.setValue(msg(R"({"user":{"name":"c"},"list":[{"x":1}]})"));
    EXPECT_FALSE(m.isOpen(child(m, root, "user")));
    EXPECT_FALSE(m.isOpen(child(m, root, "list")));

    // An array that becomes an object starts over: positions are not keys.
    m.setOpen(child(m, root, "list"), true);
    m.setValue(msg(R"({"user":{"name":"c"},"list":{"0":{"x":1}}})"));
    // "list" itself stays open, since its path holds a container before and after the change.
    EXPECT_TRUE(m.isOpen(child(m, root, "list")));
    EXPECT_FALSE(m.isOpen(m.index(0, 0, child(m, root, "list"))));

    // A reset forgets everything.
    m.setOpen(child(m, root, "user"), true);
    m.reset(QStringLiteral("other"), msg(R"({"user":{"name":"c"}})"));
    EXPECT_FALSE(m.isOpen(child(m, m.rootIndex(), "user")));
    EXPECT_TRUE(m.isOpen(m.rootIndex()));
}

TEST(JSONTreeModel, MoreLinesFollowGrowingAndShrinkingLevels)
{
    JSONTreeModel m(QString(), numbers(10));
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex root = m.rootIndex();
    // The root is open, so each new value must add or remove rows at once. The steps cross the
    // limit of 500 in both directions, for arrays and for objects: 700 elements leave 200 to
    // count, 1500 leave 1000.
    m.setValue(numbers(700));
    ASSERT_EQ(m.rowCount(root), 501);
    EXPECT_EQ(text(m.index(500, 0, root)), QStringLiteral("\u2026 200"));
    m.setValue(numbers(1500));
    EXPECT_EQ(text(m.index(500, 0, root)), QStringLiteral("\u2026 1000"));
    m.setValue(numbers(3));
    EXPECT_EQ(m.rowCount(root), 3);
    m.setValue(members(600));
    EXPECT_EQ(m.rowCount(root), 501);
    m.setValue(members(400));
    EXPECT_EQ(m.rowCount(root), 400);
    m.setValue(JSONValue("scalar"));
    EXPECT_EQ(m.rowCount(root), 0);
    // The root is the exception to closing on a scalar: it stays open, so the two members set next
    // show up without a setOpen().
    EXPECT_TRUE(m.isOpen(root));
    m.setValue(members(2));
    EXPECT_EQ(m.rowCount(root), 2);
}

TEST(JSONTreeModel, HugeAndDeepValuesOpenLevelByLevel)
{
    JSONTreeModel m(QString(), numbers(1000000));
    // The root, 500 elements and the counting line make 502, so the number of lines doesn't grow
    // with the size of the value.
    EXPECT_EQ(m.lineCount(), 502);
    EXPECT_EQ(text(m.rootIndex()), u"[1000000]");

    // 500 arrays nested in each other: every open adds one line.
    JSONValue deep = JSONValue::array();
    for (int i = 0; i < 499; ++i)
        deep = JSONValue::array({deep});
    m.reset(QString(), deep);
    QModelIndex at = m.rootIndex();
    // The root is already open and shows its child, which makes two lines. Each of the first 498
    // opens adds one, giving 500. The last index is the empty innermost array, which has nothing
    // to add.
    for (int level = 0; level < 499; ++level) {
        at = m.index(0, 0, at);
        ASSERT_TRUE(at.isValid()) << level;
        m.setOpen(at, true);
    }
    EXPECT_EQ(m.lineCount(), 500);
    // Setting an equal value again must keep the whole chain of open lines, not just the top ones.
    m.setValue(deep);
    EXPECT_EQ(m.lineCount(), 500);
    // Closing the first level drops every line below it.
    m.setOpen(m.index(0, 0, m.rootIndex()), false);
    EXPECT_EQ(m.lineCount(), 2);

    // A 5 MB string gives its line a bounded text.
    const QString big(5 * 1024 * 1024, u'x');
    m.reset(QString(), JSONValue(big));
    const QString shown = text(m.rootIndex());
    // The 2 leaves room for the opening quote and the ellipsis. A cut text has no closing quote.
    EXPECT_LE(shown.size(), JSONTreeModel::valueTextLimit + 2);
    EXPECT_TRUE(shown.endsWith(u'\u2026'));
    // The full text of a string is bare, so its length matches exactly, with no quotes and no cut.
    EXPECT_EQ(m.rootIndex().data(JSONTreeModel::FullTextRole).toString().size(), big.size());
}

TEST(JSONTreeModel, ValueTextsStopAfterThreeLines)
{
    EXPECT_EQ(JSONTreeModel::valueText(JSONValue("a\nb\nc")), QStringLiteral("\"a\nb\nc\""));
    // Three lines fit and keep their closing quote. With five, the text stops after "c" and the
    // ellipsis takes the place of the quote.
    EXPECT_EQ(JSONTreeModel::valueText(JSONValue("a\nb\nc\nd\ne")), QStringLiteral("\"a\nb\nc\u2026"));
}

TEST(JSONTreeModel, FullTextIsPrettySortedJsonOrTheBareScalar)
{
    // Inside a container strings are written as JSON, so "x/y" gets an escaped slash. A string on
    // its own comes out raw, with its quotes, slash and line break untouched.
    struct Case {
        JSONValue value;
        QString text;
    } cases[] = {
        {msg(R"({"b":"x/y","a":[1,2.5,{}],"c":null})"),
         "{\n  \"a\" : [\n    1,\n    2.5,\n    {}\n  ],\n  \"b\" : \"x\\/y\",\n  \"c\" : null\n}"},
        {msg(R"([])"), "[]"},
        {JSONValue("say \"hi\"/\n"), "say \"hi\"/\n"},
        {JSONValue(3.0), "3"},
        {JSONValue(true), "true"},
        {JSONValue(), "null"},
        // A lone surrogate cannot be written as UTF-8: the preview stands in.
        {JSONValue::object({{"k", QString(QChar(0xD800))}}), "{1}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONTreeModel::fullText(c.value), c.text) << c.text.toStdString();
}

TEST(JSONTreeModel, FullTextOfAGeneratedCorpusReadsBackAsTheSameValue)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = QStringLiteral(MIRELTO_SOURCE_DIR "/tests/panels/fulltext_corpus.py");
    const QString corpus = dir.filePath("corpus.jsonl");
    const QString out = dir.filePath("out.bin");
    const test::ProcessResult made = test::run("/usr/bin/python3", {script, "gen", corpus, "400", "7"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    QFile in(corpus);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray texts;
    int n = 0;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        const JSONParseResult v = JSONValue::parseUtf8(line);
        ASSERT_TRUE(v) << line.toStdString() << ": " << v.error.toStdString();
        // Pretty-printed texts span several lines, so a line break can't separate them. A zero
        // byte ends each one instead.
        texts += JSONTreeModel::fullText(*v.value).toUtf8() + '\0';
        ++n;
    }
    ASSERT_EQ(n, 400);
    QFile o(out);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write(texts);
    // Closing flushes the texts to disk before the script opens the file.
    o.close();
    const test::ProcessResult checked = test::run("/usr/bin/python3", {script, "check", corpus, out});
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString() << checked.err.toStdString();
}
