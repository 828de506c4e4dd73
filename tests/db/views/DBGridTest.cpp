/*
 * Checks the result grid against result sets built in memory, with no database behind them. A test
 * fills a DBResultSet, builds a DBGrid over it and reads back the model, footer, menus or table.
 * Sorting, selection and shown text are read through the model, while exports are caught by a
 * saver callback or taken from the clipboard and compared with the result set's own text or with
 * what Python parses. Two of the tests also draw the grid through the shared render helper.
 */
#include "db/views/DBGrid.h"
#include "json/JSONValue.h"
#include "support/TestSupport.h"
#include "ui/views/EmptyState.h"
#include "../../ui/views/ViewFixture.h"
#include "DBRender.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QTest>

using namespace mirelto;

namespace {

void render(QWidget& w, const QString& name)
{
    test::renderOnSurface(w, name);
}

// Compares the whole text and returns the first match, or null if there is none. Callers trigger
// the result directly, so the text passed in must equal a menu entry exactly.
QAction* action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Python reads an export and prints what it found.
QByteArray python(const char* program, const QString& input)
{
    // The program travels as the -c argument and the export through standard input, so no
    // temporary file is needed. The output is trimmed because print ends it with a line feed that
    // the expected strings leave out.
    const auto r = test::run(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(program)}, 60000,
                             input.toUtf8());
    EXPECT_TRUE(r.finished && r.exitCode == 0) << r.err.constData();
    return r.out.trimmed();
}

struct DBGridTest : test::ViewTest {};

} // namespace

TEST_F(DBGridTest, SixThousandRowsShowTheGreatestFiveThousandAndExportAll)
{
    DBResultSet r;
    r.columns = {"id", "name"};
    r.tag = "SELECT 6000";
    r.ms = 12.34;
    // Names of rows 0, 3, 6 and so on are absent; the others contain a comma, quotes and a line
    // feed, which CSV must quote to keep them in one field.
    for (int i = 0; i < 6000; ++i)
        r.rows.push_back({QString::number(i), i % 3 ? std::optional<QString>(QStringLiteral("n, \"%1\"\n").arg(i)) : std::nullopt});
    DBGrid grid(r);
    QString saved;
    QString savedName;
    // Triggering CSV or JSON in the export menu calls this with the text and the file name, so the
    // test can inspect both without writing a file.
    grid.setSaver([&](QWidget*, const QString& text, const QString& name) {
        saved = text;
        savedName = name;
    });
    EXPECT_EQ(grid.footer(), (QStringList {"6000 rows", "first 5000 shown", "SELECT 6000", "12.3 ms"}));
    DBGridModel* m = grid.model();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(m->rowCount(), 5000);

    // The first click sorts column 0 ascending and the second turns it round. Descending keeps
    // 5999 down to 1000, so the last of the 5000 positions holds 1000. The ids compare as numbers:
    // as text, 999 would come before 5999.
    m->clickHeader(0);
    m->clickHeader(0);
    EXPECT_FALSE(m->ascending());
    EXPECT_EQ(m->index(0, 0).data().toString(), "5999");
    EXPECT_EQ(m->index(4999, 0).data().toString(), "1000");
    m->clickHeader(0);
    EXPECT_TRUE(m->ascending());
    EXPECT_EQ(m->index(0, 0).data().toString(), "0");
    // Another column starts ascending; absent cells come first.
    m->clickHeader(1);
    EXPECT_TRUE(m->ascending());
    EXPECT_TRUE(m->index(0, 1).data(DBGridModel::AbsentRole).toBool());
    EXPECT_EQ(m->index(0, 1).data().toString(), "NULL");

    // The selection follows its row through a change of order.
    m->select(4);
    // Column 1 was the sorted one, so the first click sorts column 0 ascending and the second
    // descending.
    m->clickHeader(0);
    m->clickHeader(0);
    qsizetype at = -1;
    for (int p = 0; p < m->rowCount(); ++p)
        if (m->rowAt(p) == 4)
            at = p;
    // select takes a stored row, not a position. Under the sort by name the first positions held
    // absent names, whose rows are multiples of 3, so position 4 could not have given row 4.
    EXPECT_EQ(m->selectedRow(), 4);
    EXPECT_EQ(at, -1); // row 4 is past the 5000 greatest
    m->clickHeader(0);
    EXPECT_EQ(m->rowAt(4), 4);

    // Exports hold every row in stored order, whatever the sort.
    QMenu* menu = grid.exportMenu(&grid);
    action(menu, "CSV")->trigger();
    EXPECT_EQ(savedName, "result.csv");
    // The header makes 6001 rows out of 6000. Python's rows[2] is therefore stored row 1, and
    // rows[6000] is stored row 5999.
    EXPECT_EQ(python("import csv, io, sys\n"
                     "rows = list(csv.reader(io.StringIO(sys.stdin.read(), newline='')))\n"
                     "print(len(rows), rows[0], rows[2], rows[6000][0])",
                     saved),
              "6001 ['id', 'name'] ['1', 'n, \"1\"\\n'] 5999");
    action(menu, "JSON")->trigger();
    EXPECT_EQ(savedName, "result.json");
    // JSON has no header entry, so index 5999 is the last row. An absent name has to arrive as
    // null, which Python prints as None.
    EXPECT_EQ(python("import json, sys\nrows = json.load(sys.stdin)\nprint(len(rows), rows[0]['name'], rows[5999]['id'])",
                     saved),
              "6000 None 5999");
    action(menu, "Copy as CSV")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), r.csv());
    action(menu, "Copy as JSON")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), r.json());
    delete menu;
}

TEST_F(DBGridTest, ShortLongAndOddRowsShowAndCopyAsTheyAre)
{
    DBResultSet r;
    r.columns = {"a", "a", "c"};
    // Against three columns stand rows of one, four and two values. The last row starts with a
    // cell of 10 << 20 = 10485760 characters.
    r.rows = {{QStringLiteral("x\ny")}, {QStringLiteral("1"), std::nullopt, QStringLiteral("3"), QStringLiteral("extra")},
              {QString(10 << 20, u'w'), QString::fromUtf8("👍🏽e\u0301")}};
    DBGrid grid(r);
    DBGridModel* m = grid.model();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(m->columnCount(), 3);
    // The cell shows an arrow in place of the line feed, while the tooltip keeps the real one. A
    // value missing because its row is short reads NULL, like one stored as absent.
    EXPECT_EQ(m->index(0, 0).data().toString(), QString::fromUtf8("x↵y"));
    EXPECT_EQ(m->index(0, 0).data(Qt::ToolTipRole).toString(), "x\ny");
    EXPECT_EQ(m->index(0, 2).data().toString(), "NULL");
    EXPECT_EQ(m->index(1, 1).data(Qt::ToolTipRole).toString(), "NULL");
    // Only the displayed text is cut; the last entry of the copy table below expects the whole
    // value on the clipboard.
    EXPECT_EQ(m->index(2, 0).data().toString().size(), DBGridLogic::paintedChars);
    EXPECT_EQ(m->widths(), (std::vector<int> {440, 60, 60}));
    EXPECT_GE(grid.table()->horizontalHeader()->sectionSize(0), 441);

    // Copy row joins the values the row really has with tabs: row 0 gets no padding for its two
    // missing columns, and row 1 keeps its fourth value although the grid has three columns.
    const struct {
        int row;
        int column;
        const char* entry;
        QString copied;
    } copies[] = {
        {0, 2, "Copy cell", "NULL"},
        {0, 0, "Copy cell", "x\ny"},
        {0, 1, "Copy row", "x\ny"},
        {0, 1, "Copy row as JSON", r.rowJSON(0)},
        {1, 0, "Copy row", "1\tNULL\t3\textra"},
        {2, 0, "Copy cell", QString(10 << 20, u'w')},
    };
    for (const auto& c : copies) {
        std::unique_ptr<QMenu> menu(grid.cellMenu(m->index(c.row, c.column), &grid));
        ASSERT_TRUE(menu);
        action(menu.get(), QString::fromUtf8(c.entry))->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied) << c.entry;
    }
    grid.resize(700, 300);
    render(grid, "grid-odd-rows");
}

TEST_F(DBGridTest, AResultWithoutColumnsShowsItsTagOrOK)
{
    for (const QString& tag : {QStringLiteral("CREATE TABLE"), QString()}) {
        DBResultSet r;
        r.tag = tag;
        r.ms = 3;
        DBGrid grid(r);
        ASSERT_TRUE(grid.done());
        EXPECT_EQ(grid.done()->titleLabel()->text(), tag.isEmpty() ? QStringLiteral("OK") : tag);
        // An empty tag becomes OK in the title but is left out of the footer, which then holds the
        // time alone.
        EXPECT_EQ(grid.footer(), tag.isEmpty() ? QStringList({"3 ms"}) : QStringList({tag, "3 ms"}));
        EXPECT_FALSE(grid.table());
    }
    // Columns without rows are still a table.
    DBResultSet empty;
    empty.columns = {"x"};
    DBGrid grid(empty);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.footer(), (QStringList {"0 rows", "0 ms"}));
}

TEST_F(DBGridTest, RendersInBothPalettes)
{
    DBResultSet r;
    r.columns = {"id", "email", "note", "score"};
    r.tag = "SELECT 7";
    r.ms = 4.56;
    const char* notes[] = {"first\nsecond", "", "plain", "x", "long text that runs on and on", "y", "z"};
    // Ids run from 7 down to 1, so the ascending sort below reverses the stored order and
    // positions differ from row numbers.
    for (int i = 0; i < 7; ++i)
        r.rows.push_back({QString::number(7 - i), QStringLiteral("user%1@example.test").arg(i),
                          i == 2 ? std::nullopt : std::optional<QString>(QString::fromUtf8(notes[i])),
                          QString::number(i * 1.5)});
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        DBGrid grid(r);
        grid.model()->clickHeader(0);
        grid.model()->select(3);
        grid.resize(760, 320);
        render(grid, QStringLiteral("grid-%1").arg(QString::fromLatin1(theme)));
        // The row clicked becomes the selected one.
        grid.show();
        // The table needs its events processed before visualRect can give the place where the cell
        // is really laid out.
        QTest::qWait(10);
        const QRect cell = grid.table()->visualRect(grid.model()->index(1, 1));
        QTest::mouseClick(grid.table()->viewport(), Qt::LeftButton, {}, cell.center());
        // Position 1 holds id 2, which is stored row 5, so the click must have replaced the row 3
        // selected above.
        EXPECT_EQ(grid.model()->selectedRow(), grid.model()->rowAt(1));
    }
}
