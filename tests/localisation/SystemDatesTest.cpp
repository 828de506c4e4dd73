/*
 * Checks the formatting of one moment in several styles and locales, with the TZ variable changed
 * for the run and put back at the end.
 */
#include "localisation/SystemDates.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace mirelto;
using Style = SystemDates::Style;

// Written in the system's zone (here Berlin, an hour ahead in December) and
// the given locale, whatever the interface language.
TEST(SystemDates, WritesTheStylesOfTheLocaleInTheSystemZone)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    const QDateTime moment(QDate(2026, 12, 19), QTime(14, 4, 5), QTimeZone::utc());
    const struct {
        Style date;
        Style time;
        const char* locale;
        QString text;
    } cases[] = {
        {Style::abbreviated, Style::abbreviated, "en_US", QStringLiteral("Dec 19, 2026, 3:04:05\u202FPM")},
        {Style::abbreviated, Style::brief, "en_US", QStringLiteral("Dec 19, 2026, 3:04\u202FPM")},
        {Style::abbreviated, Style::abbreviated, "ru_RU", QStringLiteral("19 дек. 2026\u202Fг., 15:04:05")},
        {Style::complete, Style::none, "en_GB", QStringLiteral("Saturday, 19 December 2026")},
    };
    // EXPECT lets the loop go on after a mismatch, so the code that restores TZ below is still
    // reached.
    for (const auto& c : cases)
        EXPECT_EQ(SystemDates::format(moment, c.date, c.time, QLocale(QString::fromLatin1(c.locale))), c.text)
            << c.locale;
    // A null array means that TZ was not set at all, which differs from set but empty, so it has
    // to be removed and not written back as an empty value.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}
