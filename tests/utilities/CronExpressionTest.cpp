/*
 * Parses cron texts and checks the values of the five fields, the failure given for unreadable
 * text, the English and Russian sentences, and the run times that follow a given moment. cron()
 * and failure() unwrap the two alternatives of the parse result, while at() and runs() turn times
 * from and into text, so the tables can hold plain literals. The last test takes its expected
 * times from a Python peer instead, so it needs that peer at run time. The tests share nothing but
 * three constant time zones.
 */
#include "UtilityPeers.h"

#include "utilities/CronExpression.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

using Failure = CronExpression::Failure;

// For texts that must parse. The expectation only records the offending text and lets the function
// go on; on a failed parse std::get then throws std::bad_variant_access, which ends the calling
// test.
CronExpression cron(const char* text)
{
    auto r = CronExpression::parse(QString::fromUtf8(text));
    EXPECT_TRUE(std::holds_alternative<CronExpression>(r)) << text;
    return std::get<CronExpression>(std::move(r));
}

// Gives nullopt when the text parses, so a comparison with an expected Failure reports a mismatch
// instead of throwing as cron() would.
std::optional<Failure> failure(const QString& text)
{
    auto r = CronExpression::parse(text);
    if (auto* f = std::get_if<Failure>(&r))
        return *f;
    return std::nullopt;
}

// Failures are compared whole, so the field text must stay empty here, just as bad() must leave
// the number at 0. n is the number of fields found, not the number wanted.
Failure count(int n)
{
    return {Failure::Kind::fieldCount, n, {}};
}

Failure bad(const char* field)
{
    return {Failure::Kind::badField, 0, QString::fromUtf8(field)};
}

// Built before main runs. The two named zones depend on the time zone data available to Qt; an
// unknown name would give an invalid zone rather than an error here.
const QTimeZone utc = QTimeZone::utc();
const QTimeZone berlin("Europe/Berlin");
const QTimeZone moscow("Europe/Moscow");

// The trailing "t" prints the zone abbreviation. Without it the two 02:30 runs of the autumn
// night, one CEST and one CET, would give the same string.
QStringList runs(const CronExpression& e, const QDateTime& after, int n, const QTimeZone& zone)
{
    QStringList out;
    for (const QDateTime& t : e.next(after, n, zone))
        out << t.toString(QStringLiteral("yyyy-MM-dd HH:mm t"));
    return out;
}

// The literals end in Z, so the result is in UTC whatever the machine's own zone. The format with
// milliseconds is needed for starts such as 10:00:30.5.
QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

} // namespace

TEST(CronExpression, ReadsFieldsAsTheRulesSay)
{
    // A range with a step counts from its start: 10-40/15 gives 10, 25, 40. A single number with a
    // step runs on to the field's end: 5/20 gives 5, 25, 45. The step of 9223372036854775807
    // leaves just 3, and adding it to 3 in 64 bits would overflow. Weekday 7 folds to 0 and the
    // values come out sorted, so 5-7 reads as 0, 5, 6.
    const struct {
        const char* text;
        QList<int> minute, hour, day, month, weekday;
    } rows[] = {
        {"*/15 9-18 * * 1-5", {0, 15, 30, 45}, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, {}, {}, {1, 2, 3, 4, 5}},
        {"10-40/15 0 1 1 7", {10, 25, 40}, {0}, {1}, {1}, {0}},
        {"5/20 */6 31 jan,Dec sun", {5, 25, 45}, {0, 6, 12, 18}, {31}, {1, 12}, {0}},
        {"+5 0 1 feb-apr 5-7", {5}, {0}, {1}, {2, 3, 4}, {0, 5, 6}},
        {"3/9223372036854775807 0 1 1 *", {3}, {0}, {1}, {1}, {}},
        {"0\t\t0   1\n1  mon-FRI", {0}, {0}, {1}, {1}, {1, 2, 3, 4, 5}},
        {" @HOURLY \n", {0}, {}, {}, {}, {}},
        {"@Yearly", {0}, {0}, {1}, {1}, {}},
        {"@weekly", {0}, {0}, {}, {}, {0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const CronExpression e = cron(row.text);
        EXPECT_EQ(e.minute().values(), row.minute);
        // An empty list in a row means the field is not compared, not that it has no values. The
        // minute is compared in every row.
        if (!row.hour.isEmpty())
            EXPECT_EQ(e.hour().values(), row.hour);
        if (!row.day.isEmpty())
            EXPECT_EQ(e.day().values(), row.day);
        if (!row.month.isEmpty())
            EXPECT_EQ(e.month().values(), row.month);
        if (!row.weekday.isEmpty())
            EXPECT_EQ(e.weekday().values(), row.weekday);
    }
    EXPECT_TRUE(cron("* * * * *").minute().isStar);
    EXPECT_FALSE(cron("*/1 0-23 1-31 1-12 SUN-SAT").minute().isStar);
    EXPECT_EQ(cron("0 0 * * SUN-SAT").weekday().values(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    // Names match in any letter case, but the field keeps its text as typed.
    EXPECT_EQ(cron("0 0 * jAn *").month().text, QStringLiteral("jAn"));
}

TEST(CronExpression, FailuresNameTheFirstBadField)
{
    // Fields are counted before their content is read, so "@every 5m" is a count of 2 and an
    // unknown macro such as "@reboot" a count of 1. With five fields the leftmost unreadable one
    // is named, x in "x y * * *", and it is quoted whole: "1,,2" rather than the empty item inside
    // it.
    const struct {
        QString text;
        Failure failure;
    } rows[] = {
        {"", count(0)},
        {" \n\t ", count(0)},
        {"0 0 * * * *", count(6)},
        {"@reboot", count(1)},
        {"@every 5m", count(2)},
        {"1,,2 * * * *", bad("1,,2")},
        {"1, * * * *", bad("1,")},
        {"*/0 * * * *", bad("*/0")},
        {"*/ * * * *", bad("*/")},
        {"1/2/3 * * * *", bad("1/2/3")},
        {"60 * * * *", bad("60")},
        {"5-1 * * * *", bad("5-1")},
        {"-5 * * * *", bad("-5")},
        {"5- * * * *", bad("5-")},
        {"* 24 * * *", bad("24")},
        {"* * 0 * *", bad("0")},
        {"* * * 13 *", bad("13")},
        {"* * * * 8", bad("8")},
        {"* * * * MONDAY", bad("MONDAY")},
        {"* * * JAN-sept *", bad("JAN-sept")},
        {"* * * * 1/-2", bad("1/-2")},
        {"* * * * 99999999999999999999", bad("99999999999999999999")},
        {"x y * * *", bad("x")},
        {"* * JAN * *", bad("JAN")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(failure(row.text), row.failure) << row.text.toStdString();
    // The language is chosen when the message is made; the Failure itself holds only the kind and
    // its data.
    EXPECT_EQ(CronExpression::message(count(6), "en"), QStringLiteral("Expected 5 fields, got 6"));
    EXPECT_EQ(CronExpression::message(bad("*/0"), "en"), QStringLiteral("Cannot read the field */0"));
    EXPECT_EQ(CronExpression::message(count(0), "ru"), QStringLiteral("Ожидается 5 полей, получено 0"));
    EXPECT_EQ(CronExpression::message(bad("1,"), "ru"), QStringLiteral("Не удалось разобрать поле 1,"));
}

TEST(CronExpression, LongTextsAreReadOrRefusedInLinearTime)
{
    QString list = QStringLiteral("0");
    // Ends with 50001 zeros in one field, which must collapse to the single value 0.
    while (list.size() < 100000)
        list += QStringLiteral(",0");
    EXPECT_EQ(cron((list + " * * * *").toUtf8().constData()).minute().values(), QList<int>{0});
    // Without white space the asterisks are one field, so this is refused by count and not as a
    // bad field.
    EXPECT_EQ(failure(QString(100000, u'*')), count(1));
    QString many;
    for (int i = 0; i < 50000; ++i)
        many += QStringLiteral("* ");
    // The text ends in a space, which must not count as one more field.
    EXPECT_EQ(failure(many), count(50000));
    // The failure carries the whole field back, all 100000 digits, with no shortening.
    EXPECT_EQ(failure(QString(100000, u'9') + QStringLiteral(" * * * *")), bad(QString(100000, u'9').toUtf8()));
}

TEST(CronExpression, EverySentenceInEnglishAndRussian)
{
    // One minute with up to six listed hours reads as clock times here, while the row with seven
    // hours falls back to separate lists. A given day and a given weekday are joined by "or",
    // because either one is enough for a run. Sunday has the value 0 but is named last, so 0,1,6
    // reads Monday, Saturday, Sunday.
    const struct {
        const char* text;
        const char* en;
        const char* ru;
    } rows[] = {
        {"*/15 9-18 * * 1-5", "minutes 0, 15, 30, 45, hours 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, Monday through Friday",
         "минуты 0, 15, 30, 45, часы 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, с понедельника по пятницу"},
        {"0 9 * * 1-5", "At 09:00, Monday through Friday", "В 09:00, с понедельника по пятницу"},
        {"30 2 1 * *", "At 02:30, on day 1 of the month", "В 02:30, в 1-й день месяца"},
        {"*/5 * * * *", "Every 5 minutes", "Каждые 5 мин."},
        {"0 * * * *", "At minute 0 of every hour", "На 0-й минуте каждого часа"},
        {"5 */2 * * *", "At minute 5 every 2 hours", "На 5-й минуте каждые 2 ч."},
        {"@yearly", "At 00:00, on day 1 of the month, in January", "В 00:00, в 1-й день месяца, в январь"},
        {"0 12 13 * 5", "At 12:00, on day 13 of the month, or on Friday", "В 12:00, в 13-й день месяца, или по пятница"},
        {"* * * * *", "Every minute", "Каждую минуту"},
        {"0 0 * * 1-5", "At 00:00, Monday through Friday", "В 00:00, с понедельника по пятницу"},
        {"0 0 * * MON-FRI", "At 00:00, Monday through Friday", "В 00:00, с понедельника по пятницу"},
        {"0 0 * * 0,1,6", "At 00:00, on Monday, Saturday, Sunday", "В 00:00, по понедельник, суббота, воскресенье"},
        {"0 0 * * 7", "At 00:00, on Sunday", "В 00:00, по воскресенье"},
        {"1,2 */3 * * *", "minutes 1, 2, hours 0, 3, 6, 9, 12, 15, 18, 21", "минуты 1, 2, часы 0, 3, 6, 9, 12, 15, 18, 21"},
        {"* 3 * * *", "every minute, hours 3", "каждую минуту, часы 3"},
        {"0,30 * * * *", "minutes 0, 30, every hour", "минуты 0, 30, каждый час"},
        {"0 1,2,3,4,5,6 * * *", "At 01:00, 02:00, 03:00, 04:00, 05:00, 06:00", "В 01:00, 02:00, 03:00, 04:00, 05:00, 06:00"},
        {"0 1-7 * * *", "minutes 0, hours 1, 2, 3, 4, 5, 6, 7", "минуты 0, часы 1, 2, 3, 4, 5, 6, 7"},
        {"15 10 * 6,12 *", "At 10:15, in June, December", "В 10:15, в июнь, декабрь"},
        {"*/1 * * * *", "Every 1 minutes", "Каждые 1 мин."},
        {"0 0 */1 * 5", "At 00:00, on day 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, "
                        "22, 23, 24, 25, 26, 27, 28, 29, 30, 31 of the month, or on Friday",
         "В 00:00, в 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, "
         "27, 28, 29, 30, 31-й день месяца, или по пятница"},
    };
    for (const auto& row : rows) {
        // One parsed expression serves both languages, so parsing must not depend on the language.
        const CronExpression e = cron(row.text);
        EXPECT_EQ(e.description("en"), QString::fromUtf8(row.en)) << row.text;
        EXPECT_EQ(e.description("ru"), QString::fromUtf8(row.ru)) << row.text;
    }
    // The weekday list begins with Sunday, so a weekday value is its own index. Months count from
    // 1, which puts month 12 at index 11.
    EXPECT_EQ(CronExpression::weekdaySymbols("ru").first(), QStringLiteral("воскресенье"));
    EXPECT_EQ(CronExpression::monthSymbols("en").last(), QStringLiteral("December"));
}

TEST(CronExpression, NextRunsStartAtTheFollowingWholeMinute)
{
    // The start itself never counts: from exactly 10:00:00 the first run is 10:01, and from
    // 09:59:59.999 it is 10:00. Seconds and fractions are dropped by moving up to the next whole
    // minute.
    const CronExpression every = cron("* * * * *");
    EXPECT_EQ(runs(every, at("2025-01-06T10:00:00Z"), 2, utc), (QStringList{"2025-01-06 10:01 UTC", "2025-01-06 10:02 UTC"}));
    EXPECT_EQ(runs(every, at("2025-01-06T10:00:30.5Z"), 1, utc), QStringList{"2025-01-06 10:01 UTC"});
    EXPECT_EQ(runs(every, at("2025-01-06T09:59:59.999Z"), 1, utc), QStringList{"2025-01-06 10:00 UTC"});
    // 18:50 UTC on this Friday is 21:50 in Moscow, past the last slot at 18:45, so the search has
    // to cross the weekend to Monday. Fields are matched against local time, not UTC.
    EXPECT_EQ(runs(cron("*/15 9-18 * * 1-5"), at("2025-01-10T18:50:00Z"), 3, moscow),
              (QStringList{"2025-01-13 09:00 MSK", "2025-01-13 09:15 MSK", "2025-01-13 09:30 MSK"}));
    // With both day fields given, a match on either is enough: the 6th, 20th and 27th are plain
    // Fridays. The 13th is a Friday too and must come out once, not twice.
    EXPECT_EQ(runs(cron("0 0 13 * 5"), at("2025-06-01T00:00:00Z"), 4, utc),
              (QStringList{"2025-06-06 00:00 UTC", "2025-06-13 00:00 UTC", "2025-06-20 00:00 UTC", "2025-06-27 00:00 UTC"}));
    EXPECT_EQ(runs(cron("0 0 13 * *"), at("2025-06-01T00:00:00Z"), 2, utc),
              (QStringList{"2025-06-13 00:00 UTC", "2025-07-13 00:00 UTC"}));
    // The second run lies more than seven years after the start, so the search limit may not be
    // shorter than that.
    EXPECT_EQ(runs(cron("0 0 29 2 *"), at("2025-01-01T00:00:00Z"), 2, utc),
              (QStringList{"2028-02-29 00:00 UTC", "2032-02-29 00:00 UTC"}));
    // These dates never occur. The search has to give up and return an empty list instead of
    // looping on.
    EXPECT_TRUE(cron("0 0 31 2 *").next(at("2025-01-01T00:00:00Z"), 5, utc).isEmpty());
    EXPECT_TRUE(cron("0 0 30 2 *").next(at("2025-01-01T00:00:00Z"), 5, berlin).isEmpty());
    // An invalid start and a count of zero both give an empty list.
    EXPECT_TRUE(every.next(QDateTime(), 5, utc).isEmpty());
    EXPECT_TRUE(every.next(at("2025-01-01T00:00:00Z"), 0, utc).isEmpty());
}

TEST(CronExpression, RunsAcrossBothDaylightSavingChangesInBerlin)
{
    // 30 March 2025: 02:00 CET becomes 03:00 CEST; 26 October: 03:00 CEST becomes 02:00 CET.
    const QDateTime spring = at("2025-03-29T23:00:00Z"); // 00:00 local
    // 02:30 does not exist on this night, so the hourly run goes from 01:30 CET straight to 03:30
    // CEST, one real hour later.
    EXPECT_EQ(runs(cron("30 * * * *"), spring, 3, berlin),
              (QStringList{"2025-03-30 00:30 CET", "2025-03-30 01:30 CET", "2025-03-30 03:30 CEST"}));
    // A run whose local time falls in the gap is dropped for that day, not moved to 03:30.
    EXPECT_EQ(runs(cron("30 2 * * *"), spring, 2, berlin),
              (QStringList{"2025-03-31 02:30 CEST", "2025-04-01 02:30 CEST"}));
    // The start is 01:36:10 CET. 03:00 CEST is the first minute after the gap and must not be
    // skipped along with it.
    EXPECT_EQ(runs(cron("0 3 * * *"), at("2025-03-30T00:36:10Z"), 1, berlin), QStringList{"2025-03-30 03:00 CEST"});
    EXPECT_EQ(runs(cron("59 1 * * *"), spring, 1, berlin), QStringList{"2025-03-30 01:59 CET"});
    // From 01:30 CET: 01:40 is left in the first hour, the whole 02 hour is missing, and 03:00
    // follows 20 real minutes later.
    EXPECT_EQ(runs(cron("*/20 1-3 * * *"), at("2025-03-30T00:30:00Z"), 4, berlin),
              (QStringList{"2025-03-30 01:40 CET", "2025-03-30 03:00 CEST", "2025-03-30 03:20 CEST",
                           "2025-03-30 03:40 CEST"}));

    const QDateTime autumn = at("2025-10-25T22:00:00Z"); // 00:00 local
    // 02:30 comes twice this night, at 00:30 and 01:30 UTC, and both count as runs, the CEST one
    // first.
    const QStringList both = runs(cron("30 2 * * *"), autumn, 3, berlin);
    EXPECT_EQ(both, (QStringList{"2025-10-26 02:30 CEST", "2025-10-26 02:30 CET", "2025-10-27 02:30 CET"}));
    EXPECT_EQ(runs(cron("0 * * * *"), at("2025-10-25T23:30:00Z"), 4, berlin),
              (QStringList{"2025-10-26 02:00 CEST", "2025-10-26 02:00 CET", "2025-10-26 03:00 CET",
                           "2025-10-26 04:00 CET"}));
    // The start is itself local midnight of the 26th and so is left out. The next midnight is 25
    // hours away, so adding a fixed 24 hours would miss it.
    EXPECT_EQ(runs(cron("0 0 * * *"), autumn, 2, berlin), (QStringList{"2025-10-27 00:00 CET", "2025-10-28 00:00 CET"}));
    // Five runs of an expression across the window still come back, in order.
    const auto five = cron("*/15 9-18 * * 1-5").next(at("2025-10-24T16:50:00Z"), 5, berlin);
    // Fatal on purpose: a short list would otherwise pass the order check below.
    ASSERT_EQ(five.size(), 5);
    for (qsizetype i = 1; i < five.size(); ++i)
        EXPECT_LT(five[i - 1], five[i]);
}

TEST(CronExpression, AgreesWithCroniterWhereTheRulesMeet)
{
    const QStringList expressions = {"*/15 9-18 * * 1-5", "0 9 * * 1-5", "30 2 1 * *", "0 0 13 * 5", "5 */2 * * *",
                                     "0 0 28 2 *", "10-40/15 3,7 * jan,jul mon", "0 12 1-7 * 0", "59 23 31 12 *",
                                     "0 0 * * 7", "@monthly", "17 4 * * 6"};
    // Starts in Unix seconds. The second is one second before the new year in UTC and the third 30
    // seconds into 1 July, so rounding up and the change of year are both exercised.
    const qint64 afters[] = {1700000000, 1735689599, 1751328030};
    // items, parsed and meta run in parallel: entry i of each describes the same case. The loops
    // fill them together, 12 expressions by 3 starts by 2 zones, 72 cases in all.
    JSONArray items;
    QList<CronExpression> parsed;
    QList<QPair<qint64, QString>> meta;
    for (const QString& expr : expressions)
        for (const qint64 after : afters)
            for (const char* zone : {"UTC", "Europe/Moscow"}) {
                // The start travels as a JSON number; a double holds seconds of this size exactly.
                items.push_back(JSONValue::object({{"expr", expr}, {"after", double(after)}, {"zone", zone}, {"count", 5}}));
                meta.append({after, QString::fromLatin1(zone)});
                parsed.append(cron(expr.toUtf8().constData()));
            }
    // All cases go to the peer in one call, and the answers are matched to them by position.
    const JSONArray answers = test::pythonAnswers("cron", items);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].toCompactJson().toStdString());
        const auto ours = parsed[qsizetype(i)].next(QDateTime::fromSecsSinceEpoch(meta[qsizetype(i)].first, Qt::UTC), 5,
                                                     QTimeZone(meta[qsizetype(i)].second.toLatin1()));
        // Must be fatal, since the loop below indexes the peer's answer by our own length.
        // Instants are compared, so the zone a time is shown in plays no part.
        ASSERT_EQ(qsizetype(answers[i].size()), ours.size());
        for (qsizetype k = 0; k < ours.size(); ++k)
            EXPECT_EQ(ours[k].toSecsSinceEpoch(), qint64(answers[i].at(k).toDouble()));
    }
}
