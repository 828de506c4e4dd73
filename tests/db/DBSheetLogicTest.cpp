/*
 * Checks the rules behind the connection sheet as plain function calls: how a change of kind
 * treats the port, how typed numbers are read, and which title and user hint are shown.
 */
#include "db/DBSheetLogic.h"

#include <gtest/gtest.h>

using namespace mirelto;

TEST(DBSheetLogic, KindChangesMoveOnlyDefaultOrZeroPorts)
{
    // 5432 is the postgres default, so it moves to 6379 for redis; 5433 was chosen by hand and
    // stays.
    const struct {
        DBKind from;
        qint64 port;
        DBKind to;
        qint64 after;
    } cases[] = {
        {DBKind::postgres, 5432, DBKind::redis, 6379}, {DBKind::postgres, 0, DBKind::redis, 6379},
        {DBKind::postgres, 5433, DBKind::redis, 5433}, {DBKind::postgres, 5432, DBKind::sqlite, 0},
        {DBKind::sqlite, 0, DBKind::postgres, 5432},   {DBKind::redis, 6379, DBKind::postgres, 5432},
    };
    for (const auto& c : cases) {
        DBConnection conn;
        conn.kind = c.from;
        conn.port = c.port;
        conn.host = QStringLiteral("db.test");
        DBSheetLogic::changeKind(conn, c.to);
        EXPECT_EQ(conn.port, c.after) << c.port;
        EXPECT_EQ(conn.kind, c.to);
        EXPECT_EQ(conn.host, "db.test") << "nothing else changes";
    }
}

TEST(DBSheetLogic, NumberFieldsKeepDigitsAndGiveZeroOtherwise)
{
    // Only ASCII digits count: "54a32" gives 5432, full-width digits give 0. The largest qint64
    // still reads; one more overflows to 0.
    const struct {
        QString typed;
        qint64 value;
    } cases[] = {
        {"5432", 5432}, {"54a32", 5432}, {"-12", 12}, {" 6 379 ", 6379}, {"", 0}, {"abc", 0},
        {QString(20, u'9'), 0}, {"9223372036854775807", 9223372036854775807LL}, {"9223372036854775808", 0},
        {QString::fromUtf8("５４３２"), 0}, {QString::fromUtf8("½"), 0}, {QString::fromUtf8("١٢"), 0},
        {QString::fromUtf8("12𝟑"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DBSheetLogic::number(c.typed), c.value) << c.typed.toStdString();
}

TEST(DBSheetLogic, TitleAndUserHint)
{
    // Both hold default values, so only their ids tell them apart.
    DBConnection saved;
    DBConnection fresh;
    EXPECT_EQ(DBSheetLogic::title({saved}, saved), "Edit connection");
    EXPECT_EQ(DBSheetLogic::title({saved}, fresh), "New connection");
    EXPECT_EQ(DBSheetLogic::userHint(DBKind::redis), "default");
    EXPECT_FALSE(DBSheetLogic::userHint(DBKind::postgres).isEmpty());
}
