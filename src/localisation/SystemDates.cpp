/*
 * Writes a moment as text through ICU's date formatter, and through Qt's own formats when ICU
 * reports a failure on opening or formatting.
 */
#include "localisation/SystemDates.h"

#include <QTimeZone>

#include <unicode/udat.h>

namespace mirelto::SystemDates {

namespace {

UDateFormatStyle icuStyle(Style style)
{
    switch (style) {
    case Style::none:
        return UDAT_NONE;
    case Style::brief:
        return UDAT_SHORT;
    case Style::abbreviated:
        return UDAT_MEDIUM;
    case Style::longer:
        return UDAT_LONG;
    case Style::complete:
        return UDAT_FULL;
    }
    return UDAT_NONE;
}

// Qt has no counterpart for each style, so everything but brief becomes the long format. The
// caller leaves out none beforehand.
QLocale::FormatType qtStyle(Style style)
{
    return style == Style::brief ? QLocale::ShortFormat : QLocale::LongFormat;
}

// What Qt writes when ICU cannot make the formatter.
QString fallback(const QDateTime& moment, Style date, Style time, const QLocale& locale)
{
    const QDateTime local = moment.toLocalTime();
    QStringList parts;
    if (date != Style::none)
        parts << locale.toString(local.date(), qtStyle(date));
    if (time != Style::none)
        parts << locale.toString(local.time(), qtStyle(time));
    // The comma appears only when both parts are present; with neither, the text is empty.
    return parts.join(QStringLiteral(", "));
}

} // namespace

QString format(const QDateTime& moment, Style date, Style time, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // The system's zone; ICU's own default when it has no name.
    const QString zone = QString::fromLatin1(QTimeZone::systemTimeZoneId());
    // ICU takes the time style before the date style, the reverse of this function's parameters.
    UDateFormat* f = udat_open(icuStyle(time), icuStyle(date), locale.name().toLatin1().constData(),
                               zone.isEmpty() ? nullptr : reinterpret_cast<const UChar*>(zone.utf16()),
                               zone.isEmpty() ? 0 : int32_t(zone.size()), nullptr, 0, &status);
    if (U_FAILURE(status))
        return fallback(moment, date, time, locale);
    UChar buffer[256];
    // A text longer than 256 UTF-16 units counts as a failure and goes to the fallback.
    const int32_t n = udat_format(f, UDate(moment.toMSecsSinceEpoch()), buffer, 256, nullptr, &status);
    // Closing before the status check releases the formatter on both paths.
    udat_close(f);
    if (U_FAILURE(status))
        return fallback(moment, date, time, locale);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), n);
}

} // namespace mirelto::SystemDates
