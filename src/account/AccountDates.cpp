/*
 * Turns moments into text for a given locale. Absolute dates go straight to SystemDates, while
 * relative ones are measured here, reduced to a whole count of one unit and worded by ICU. A
 * failure inside ICU comes back as an empty string.
 */
#include "account/AccountDates.h"

#include "localisation/SystemDates.h"

#include <unicode/ureldatefmt.h>

#include <cmath>

namespace mirelto::AccountDates {

namespace {

QByteArray icuLocale(const QLocale& locale)
{
    return locale.name().toLatin1();
}

QString fromIcu(const UChar* buffer, int32_t length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

} // namespace

QString abbreviated(const QDateTime& moment, const QLocale& locale)
{
    return SystemDates::format(moment, SystemDates::Style::abbreviated, SystemDates::Style::brief, locale);
}

QString relative(const QDateTime& moment, const QDateTime& now, const QLocale& locale)
{
    // Negative for the past: 300 seconds ago gives -300, whose size reaches 60, so it becomes -5
    // minutes.
    const double seconds = double(moment.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / 1000;
    const double magnitude = std::fabs(seconds);
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    static constexpr Unit units[] = {
        {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH}, {7.0 * 86400, UDAT_REL_UNIT_WEEK},
        {86400, UDAT_REL_UNIT_DAY},          {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
    };
    double value = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // Goes from the largest unit down, so the first match wins. Truncation makes 13 days 1 week
    // and 360 days 12 months.
    for (const Unit& u : units) {
        if (magnitude >= u.seconds) {
            value = std::trunc(seconds / u.seconds);
            unit = u.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    URelativeDateTimeFormatter* f = ureldatefmt_open(icuLocale(locale).constData(), nullptr, UDAT_STYLE_LONG,
                                                      UDISPCTX_CAPITALIZATION_NONE, &status);
    if (U_FAILURE(status))
        return {};
    UChar buffer[128];
    const int32_t n = ureldatefmt_format(f, value, unit, buffer, 128, &status);
    // Closed before the status check so that both outcomes release it. A text too long for the
    // buffer also ends as a failure.
    ureldatefmt_close(f);
    if (U_FAILURE(status))
        return {};
    return fromIcu(buffer, n);
}

} // namespace mirelto::AccountDates
