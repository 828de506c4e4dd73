/*
 * Checks how a result grid orders, sizes and words its cells. column() builds a one-column result,
 * and sorted() reads it back through the row numbers that DBGridOrder gives, so the stored rows
 * stay where they are. A null and a cell missing from a short row are both an empty optional.
 * Sorting is tested through whole orders and through the pairwise less(), which have to agree; the
 * other tests cover the limits on rows, widths and painted text.
 */
#include "db/DBGridLogic.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace mirelto;
using Cell = DBGridLogic::Cell;

namespace {

DBResultSet column(std::vector<Cell> cells, const QString& name = QStringLiteral("v"))
{
    DBResultSet r;
    r.columns = {name};
    for (auto& c : cells)
        r.rows.push_back({std::move(c)});
    return r;
}

std::vector<Cell> sorted(const DBResultSet& r, bool ascending)
{
    DBGridOrder order(r);
    std::vector<Cell> out;
    for (qsizetype i : order.order(0, ascending))
        out.push_back(DBGridLogic::cell(r, i, 0));
    return out;
}

Cell t(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(DBGridLogic, NumbersAreWhatStrtodReadsWhole)
{
    // The whole text must be the number. strtod itself would skip the leading space or tab in " 5"
    // and "\t5", but here they make the cell plain text, as do trailing characters and embedded
    // nulls.
    const struct {
        QString text;
        std::optional<double> value;
    } cases[] = {
        {"10", 10}, {"-2.5", -2.5}, {"1e3", 1000}, {"0x10", 16}, {"+7", 7},
        {" 5", std::nullopt}, {"\t5", std::nullopt}, {"5 ", std::nullopt}, {"", std::nullopt},
        {QString(QChar(0)) + "5", std::nullopt}, {QString("5") + QChar(0), std::nullopt},
        {"1,5", std::nullopt}, {"abc", std::nullopt}, {QString::fromUtf8("١٢"), std::nullopt},
        {QString(100, u'1'), 1.1111111111111111e99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DBGridLogic::number(c.text), c.value) << c.text.toStdString();
    // NaN is unequal to itself, so it cannot stand in the table above, which compares with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*DBGridLogic::number(u"nan")));
}

TEST(DBGridLogic, SortsStablyAndByKindInBothDirections)
{
    // Numbers sort by value, so "0x10" (16) comes before "999" and "1e3" (1000) after it. Digits
    // inside text count as numbers too, which puts "a9" before "a10". A null comes first going up
    // and last going down.
    const struct {
        std::vector<Cell> cells;
        std::vector<Cell> ascending;
        std::vector<Cell> descending;
    } cases[] = {
        {{t("10"), t("9"), t("100")}, {t("9"), t("10"), t("100")}, {t("100"), t("10"), t("9")}},
        {{t("a10"), t("a9")}, {t("a9"), t("a10")}, {t("a10"), t("a9")}},
        {{t("b"), std::nullopt, t("a")}, {std::nullopt, t("a"), t("b")}, {t("b"), t("a"), std::nullopt}},
        {{t("1e3"), t("999"), t("0x10")}, {t("0x10"), t("999"), t("1e3")}, {t("1e3"), t("999"), t("0x10")}},
        // Case is ignored, with a fixed tie-break; width too.
        {{t("b"), t("A"), t("a")}, {t("A"), t("a"), t("b")}, {t("b"), t("a"), t("A")}},
    };
    for (const auto& c : cases) {
        const DBResultSet r = column(c.cells);
        EXPECT_EQ(sorted(r, true), c.ascending);
        EXPECT_EQ(sorted(r, false), c.descending);
    }

    // Equal cells keep their stored order both ways: descending is not the
    // ascending list reversed.
    DBResultSet r;
    r.columns = {"k", "n"};
    for (int i = 0; i < 6; ++i)
        r.rows.push_back({i % 2 ? t("x") : t("y"), QString::number(i)});
    r.rows.push_back({std::nullopt, t("6")});
    // A row with no cells sorts as null and prints "-". Going up, the nulls 6 and "-" lead, then
    // the x rows 1,3,5 and the y rows 0,2,4. Going down, the groups swap but each keeps its inner
    // order.
    r.rows.push_back({});
    auto seconds = [&](bool ascending) {
        DBGridOrder order(r);
        QStringList out;
        for (qsizetype i : order.order(0, ascending))
            out << DBGridLogic::cell(r, i, 1).value_or("-");
        return out.join(',');
    };
    EXPECT_EQ(seconds(true), "6,-,1,3,5,0,2,4");
    EXPECT_EQ(seconds(false), "0,2,4,1,3,5,6,-");

    // The keyed sort agrees with the free comparison, full-width letters
    // meeting their plain forms among them.
    const DBResultSet mixed = column({t("b"), t("Ａ"), t("a"), t("10"), t("9"), t("x2"), t("X10"), t(""), std::nullopt,
                                      t(" 5"), t("ä"), t("B")});
    const auto up = sorted(mixed, true);
    // No neighbour may be less than the one before it. less() is asked backwards, so equal cells
    // pass.
    for (size_t i = 1; i < up.size(); ++i)
        EXPECT_FALSE(DBGridLogic::less(up[i], up[i - 1])) << up[i - 1].value_or("-").toStdString() << " / "
                                                         << up[i].value_or("-").toStdString();

    // NaN compares false either way, so it keeps its place among numbers it meets.
    EXPECT_FALSE(DBGridLogic::less(t("nan"), t("1")));
    EXPECT_FALSE(DBGridLogic::less(t("1"), t("nan")));
    // The free comparison agrees with the keyed sort.
    EXPECT_TRUE(DBGridLogic::less(std::nullopt, t("")));
    EXPECT_TRUE(DBGridLogic::less(t("9"), t("10")));
    EXPECT_TRUE(DBGridLogic::less(t("a9"), t("a10")));
    EXPECT_FALSE(DBGridLogic::less(t("a"), t("a")));
    // Exactly one of the two directions must hold, so letters that differ in case alone still have
    // a fixed order.
    EXPECT_NE(DBGridLogic::less(t("a"), t("A")), DBGridLogic::less(t("A"), t("a")));
}

TEST(DBGridLogic, TheCutComesAfterTheSortAndOrdersAreKept)
{
    DBResultSet r;
    r.columns = {"n"};
    for (int i = 0; i < 6000; ++i)
        r.rows.push_back({QString::number(i)});
    DBGridOrder order(r);
    EXPECT_EQ(order.order(std::nullopt, true).size(), 5000u);
    // Sorting runs over all 6000 rows before the cut to 5000, so going down keeps 5999 to 1000.
    // Cutting first would have started at 4999.
    const auto& down = order.order(0, false);
    ASSERT_EQ(down.size(), 5000u);
    EXPECT_EQ(down.front(), 5999);
    EXPECT_EQ(down.back(), 1000);
    // The same address means that the second call gives back the kept order instead of sorting
    // again.
    EXPECT_EQ(&order.order(0, false), &down);
    EXPECT_EQ(order.order(0, true).front(), 0);
    // A column past the result keeps the stored order.
    EXPECT_EQ(order.order(7, true).front(), 0);
}

TEST(DBGridLogic, WidthsCountVisibleCharactersOfTheFirstRows)
{
    const QString fifty(50, u'n');
    // A width is 7 pixels for each character of the longest text plus 24, held between 60 and 440.
    // Three characters give 45 and so 60, a hundred give 724 and so 440, and the 50-character
    // column name gives 374, so names count as well.
    const struct {
        DBResultSet result;
        int width;
    } cases[] = {
        {column({t("1"), t("22"), t("333")}, "id"), 60},
        {column({t("x"), QString(100, u'y')}), 440},
        {column({t("short")}, fifty), 374},
        // Absent counts as "NULL" (4 characters): 52.
        {column({std::nullopt}, "a"), 60},
        // Each emoji or combined letter is one character: 7 * 12 + 24.
        {column({QString::fromUtf8("👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301")}), 108},
        // Only the first 200 rows are looked at.
        {[] {
             DBResultSet r = column({});
             for (int i = 0; i < 200; ++i)
                 r.rows.push_back({t("1")});
             r.rows.push_back({QString(100, u'z')});
             return r;
         }(),
         60},
        {column({QString(10 << 20, u'w')}), 440},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DBGridLogic::widths(c.result), std::vector<int> {c.width}) << c.result.columns[0].toStdString();

    // Short and long rows, and a column name used twice.
    DBResultSet r;
    r.columns = {"a", "a"};
    // The first column's ten characters give 7 * 10 + 24 = 94. The third cell of the second row
    // has no column and adds no width.
    r.rows = {{t("1234567890")}, {t("1"), t("2"), t("3")}};
    EXPECT_EQ(DBGridLogic::widths(r), (std::vector<int> {94, 60}));
}

TEST(DBGridLogic, CellFooterAndCopyTexts)
{
    DBResultSet r;
    r.columns = {"a", "b", "c"};
    // The row has two cells for three columns. Asked for by itself, the missing third cell reads
    // "NULL", but copyRow() stops at the cells the row has and adds no third field.
    r.rows = {{t("one\ntwo"), std::nullopt}};
    EXPECT_EQ(DBGridLogic::shown(DBGridLogic::cell(r, 0, 0)), QString::fromUtf8("one↵two"));
    EXPECT_EQ(DBGridLogic::tooltip(DBGridLogic::cell(r, 0, 0)), "one\ntwo");
    EXPECT_EQ(DBGridLogic::shown(DBGridLogic::cell(r, 0, 1)), "NULL");
    EXPECT_EQ(DBGridLogic::shown(DBGridLogic::cell(r, 0, 2)), "NULL");
    EXPECT_EQ(DBGridLogic::copyCell(DBGridLogic::cell(r, 0, 2)), "NULL");
    EXPECT_EQ(DBGridLogic::copyRow(r, 0), "one\ntwo\tNULL");

    // A cell of megabytes is painted by its head; copying gives it whole.
    const Cell huge = QString(10 << 20, u'q');
    EXPECT_EQ(DBGridLogic::shown(huge).size(), DBGridLogic::paintedChars);
    // The tooltip may be one character longer than the painted limit.
    EXPECT_LE(DBGridLogic::tooltip(huge).size(), DBGridLogic::paintedChars + 1);
    EXPECT_EQ(DBGridLogic::copyCell(huge).size(), 10 << 20);

    EXPECT_EQ(DBGridLogic::rowCount(r), "1 rows");
    EXPECT_EQ(DBGridLogic::cutNote(r), std::nullopt);
    r.truncated = true;
    EXPECT_EQ(DBGridLogic::cutNote(r), "first 1 shown");
    // The added rows are empty, and truncated is still set. The count names all 6000 rows, while
    // the note stops at the 5000 that the grid shows.
    r.rows.resize(6000);
    EXPECT_EQ(DBGridLogic::rowCount(r), "6000 rows");
    EXPECT_EQ(DBGridLogic::cutNote(r), "first 5000 shown");

    // One decimal is kept, and a zero decimal is dropped. 12.25 is exact in binary, so it is a
    // true tie, and it goes up to 12.3 where rounding to even would give 12.2.
    const struct {
        double ms;
        const char* text;
    } durations[] = {{12.34, "12.3 ms"}, {12.0, "12 ms"}, {0.05, "0.1 ms"}, {12.25, "12.3 ms"}, {1500, "1500 ms"}, {0, "0 ms"}};
    for (const auto& d : durations)
        EXPECT_EQ(DBGridLogic::duration(d.ms), d.text) << d.ms;
}
