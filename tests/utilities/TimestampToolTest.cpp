/*
 * Checks TimestampTool from text to display. Each test gives parse a text and a zone, or rows,
 * gmtOffset and relative a fixed moment, and compares the results with written-out values; plain
 * dates are also compared with what the date program prints. Doubles are compared exactly, because
 * a moment is a count of seconds that may carry a fraction. The current moment is passed in, not
 * read from the clock, so the expected relative texts do not change from day to day. The tests
 * index the result of rows by position, so the order of the six rows is part of what they fix.
 */
#include "UtilityPeers.h"

#include "support/TestSupport.h"

#include "utilities/TimestampTool.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mirelto;

namespace {

const QTimeZone utc = QTimeZone::utc();
const QTimeZone moscow("Europe/Moscow");
const QTimeZone berlin("Europe/Berlin");

} // namespace

TEST(TimestampTool, NumbersInEveryUnit)
{
    // The size of a number picks its unit: 99999999999 is still read as seconds, while
    // 100000000000, one more, is read as milliseconds and gives 100000000. The sign does not
    // matter to that choice, as -1700000000000 shows. Whitespace around the number is dropped, but
    // trailing letters, a comma and non-Latin digits are refused.
    const struct {
        const char* text;
        std::optional<double> moment;
    } rows[] = {
        {"1700000000", 1700000000},
        {"1700000000000", 1700000000},
        {"1700000000000000", 1700000000},
        {"1700000000000000000", 1700000000},
        {" \n1700000000.5\t", 1700000000.5},
        {"99999999999", 99999999999},
        {"100000000000", 100000000},
        {"-1700000000000", -1700000000},
        {"+12", 12},
        {"1e3", 1000},
        {"0x1p4", 16},
        {".5", 0.5},
        {"0.0015", 0.0015},
        {"inf", std::nullopt},
        {"-INFINITY", std::nullopt},
        {"nan", std::nullopt},
        {"1e30", std::nullopt},
        {"-9.3e24", std::nullopt},
        {"1e400", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12abc", std::nullopt},
        {"1,5", std::nullopt},
        {"١٢", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TimestampTool::parse(QString::fromUtf8(row.text), utc), row.moment) << row.text;
    // The last value whose milliseconds still fit: read, never converted out of range.
    const auto edge = TimestampTool::parse(u"9.2e24", utc);
    // The optional is dereferenced on the next line, so the test has to stop here when parse
    // refuses the text.
    ASSERT_TRUE(edge);
    // 9.2e24 is read as nanoseconds, which makes 9.2e15 seconds and 9.2e18 milliseconds, just
    // under the signed 64-bit limit of about 9.22e18. The refused -9.3e24 would need 9.3e18
    // milliseconds.
    EXPECT_EQ(TimestampTool::rows(*edge, berlin, 0, "en")[0].second, QStringLiteral("9200000000000000"));
}

TEST(TimestampTool, DatesAgreeWithGnuDate)
{
    // Texts with Z or an offset name the same moment in each zone; the others depend on the zone
    // passed in. 2025-10-26 02:30 happens twice in Berlin, when the clocks go back, so parse has
    // to pick the same one of the two as date does.
    const QStringList texts = {"2025-01-31T10:00:00Z", "2025-01-31T10:00:00+02:00", "2025-06-30T23:59:59-05:30",
                               "2025-01-31 10:00:00", "2025-01-31 10:00", "2025-01-31", "2024-02-29 12:34:56",
                               "2025-10-26 02:30", "2025-07-01"};
    for (const auto& zone : {utc, moscow, berlin}) {
        for (const QString& text : texts) {
            SCOPED_TRACE((zone.id() + " " + text.toUtf8()).toStdString());
            // The zone goes to date through TZ, so that it reads texts without an offset in the
            // zone that parse is given.
            const auto result = test::run(test::findProgram("date"), {"-d", text, "+%s"}, 10000, {},
                                          {"TZ=" + QString::fromUtf8(zone.id())});
            ASSERT_EQ(result.exitCode, 0);
            EXPECT_EQ(TimestampTool::parse(text, zone), result.out.trimmed().toDouble());
        }
    }
    // 10:00 at +02:00 is 08:00 UTC, and the .250 must survive as a quarter of a second. It is
    // checked apart because +%s prints whole seconds.
    EXPECT_EQ(TimestampTool::parse(u"2025-01-31T10:00:00.250+02:00", utc), 1738310400.25);
    EXPECT_EQ(TimestampTool::parse(u"31.01.2025 10:00", moscow), 1738306800);
    EXPECT_EQ(TimestampTool::parse(u"31.01.2025", moscow), 1738270800);
    // The spring gap: 02:30 does not exist in Berlin and reads as 03:30 summer time.
    EXPECT_EQ(TimestampTool::parse(u"2025-03-30 02:30", berlin), 1743298200);
    // A date and time joined by T need an offset or Z, though the same text with a space is
    // accepted above. Days and months outside the calendar are refused, not carried over into the
    // next month.
    for (const char* bad : {"2025-01-31T10:00:00", "2025-02-30", "2025-13-01", "31.02.2025", "2025-01-31T25:00:00Z",
                            "2025-01-31T10:00:00+24:00", "2025/01/31", "Jan 31 2025"})
        EXPECT_EQ(TimestampTool::parse(QString::fromLatin1(bad), utc), std::nullopt) << bad;
}

TEST(TimestampTool, RowsOfOneMomentInItsFourUnitsAreTheSame)
{
    // Two hours after the moment under test, which is where the "2 hours ago" in the last row
    // comes from.
    const double now = 1700000000 + 7200;
    const KeyValueList expected = {
        {"Seconds", "1700000000"},
        {"Milliseconds", "1700000000000"},
        {"ISO 8601", "2023-11-14T22:13:20.000Z"},
        {"UTC", "2023-11-14 22:13:20 UTC"},
        {"Local", "2023-11-15 01:13:20 GMT+03:00"},
        {"Relative", "2 hours ago"},
    };
    for (const char* text : {"1700000000", "1700000000000", "1700000000000000", "1700000000000000000"})
        EXPECT_EQ(TimestampTool::rows(*TimestampTool::parse(QString::fromLatin1(text), moscow), moscow, now, "en"),
                  expected)
            << text;
    // Only the texts follow the language; the order of the rows stays, so index 0 is still the
    // seconds and index 5 the relative text.
    const KeyValueList ru = TimestampTool::rows(1700000000, moscow, now, "ru");
    EXPECT_EQ(ru[0].first, QStringLiteral("Секунды"));
    EXPECT_EQ(ru[5], (std::pair<QString, QString>("Относительно", "2 часа назад")));
}

TEST(TimestampTool, SecondsFloorAndMillisecondsRoundAwayFromZero)
{
    // Rows are picked by index: 0 seconds, 1 milliseconds, 2 ISO 8601, 3 UTC, 4 local, 5 relative.
    const auto value = [](double t, int row) { return TimestampTool::rows(t, utc, 0, "en")[row].second; };
    EXPECT_EQ(value(0.0015, 0), QStringLiteral("0"));
    EXPECT_EQ(value(0.0015, 1), QStringLiteral("2"));
    // Flooring takes -0.0015 s down to -1, where cutting off the fraction would give 0. The same
    // moment is -1.5 ms, and the half goes away from zero to -2.
    EXPECT_EQ(value(-0.0015, 0), QStringLiteral("-1"));
    EXPECT_EQ(value(-0.0015, 1), QStringLiteral("-2"));
    EXPECT_EQ(value(-1700000000, 2), QStringLiteral("1916-02-18T01:46:40.000Z"));
    EXPECT_EQ(value(99999999999, 3), QStringLiteral("5138-11-16 09:46:39 UTC"));
    // The same zone shows GMT+02:00 in July and GMT+01:00 in January, so the offset must be taken
    // at the moment shown.
    EXPECT_EQ(TimestampTool::rows(1751328000, berlin, 0, "en")[4].second, QStringLiteral("2025-07-01 02:00:00 GMT+02:00"));
    EXPECT_EQ(TimestampTool::rows(1735689600, berlin, 0, "en")[4].second, QStringLiteral("2025-01-01 01:00:00 GMT+01:00"));
}

TEST(TimestampTool, GmtOffsetsAndRelativeUnits)
{
    EXPECT_EQ(TimestampTool::gmtOffset(0), QStringLiteral("GMT"));
    EXPECT_EQ(TimestampTool::gmtOffset(10800), QStringLiteral("GMT+03:00"));
    EXPECT_EQ(TimestampTool::gmtOffset(-12600), QStringLiteral("GMT-03:30"));
    // 3208 seconds are 53 minutes and 28 seconds. The seconds appear because they are not zero;
    // the offsets above leave them out.
    EXPECT_EQ(TimestampTool::gmtOffset(3208), QStringLiteral("GMT+00:53:28"));

    const double now = 1700000000; // 2023-11-14 22:13:20 UTC
    // Each row crosses into another unit, and what is left over is dropped: 3 hours and 5 seconds
    // give 3 hours, 15 days give 2 weeks. Going back 5 * 366 = 1830 days passes five full years,
    // which take 1826 days here. The Russian column also covers the plural forms for 1, 3 and 5.
    const struct {
        double moment;
        const char* en;
        const char* ru;
    } rows[] = {
        {now, "in 0 seconds", "через 0 секунд"},
        {now + 59, "in 59 seconds", "через 59 секунд"},
        {now - 60, "1 minute ago", "1 минуту назад"},
        {now + 3 * 3600 + 5, "in 3 hours", "через 3 часа"},
        {now - 86400, "1 day ago", "1 день назад"},
        {now + 6 * 86400, "in 6 days", "через 6 дней"},
        {now + 15 * 86400, "in 2 weeks", "через 2 недели"},
        {now - 40 * 86400, "1 month ago", "1 месяц назад"},
        {now + 400 * 86400, "in 1 year", "через 1 год"},
        {now - 5 * 366 * 86400, "5 years ago", "5 лет назад"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TimestampTool::relative(row.moment, now, utc, "en"), QString::fromUtf8(row.en));
        EXPECT_EQ(TimestampTool::relative(row.moment, now, utc, "ru"), QString::fromUtf8(row.ru));
    }
}
