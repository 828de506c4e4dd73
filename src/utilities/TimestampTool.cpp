/*
 * Reads a moment from typed text and presents it as rows in several notations. Inside, a moment is
 * a double of seconds since 1970 in UTC, fractions included. Parsing tries a plain number, then
 * strict ISO 8601, then two looser written dates that take the given zone, and passes the result
 * through one range check. The rows are built from that double, with QDateTime supplying calendar
 * fields and ICU the wording of the relative distance.
 */
#include "utilities/TimestampTool.h"

#include "localisation/FeatureStrings.h"

#include <QDateTime>
#include <QRegularExpression>

#include <unicode/uloc.h>
#include <unicode/ureldatefmt.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace mirelto::TimestampTool {

namespace {

// Beyond this a double no longer converts to a signed 64-bit integer.
constexpr double int64Limit = 9223372036854775808.0;

// The limit is 2^63, which a double holds exactly while 2^63 - 1 would round up to it. So the
// upper bound is exclusive, and the lower one, itself a valid integer, is inclusive.
bool fitsInt64(double x)
{
    return x >= -int64Limit && x < int64Limit;
}

// Finite, and both rows that show whole numbers can hold it.
std::optional<double> readable(double t)
{
    // strtod also accepts "inf" and "nan", which are turned away here. The product with 1000 is
    // checked too, since it leaves the integer range long before the seconds do.
    if (!std::isfinite(t) || !fitsInt64(std::floor(t)) || !fitsInt64(std::round(t * 1000)))
        return std::nullopt;
    return t;
}

std::optional<double> number(QStringView text)
{
    // With no characters, the end check below would hold and the text would be read as 0.
    if (text.isEmpty())
        return std::nullopt;
    // A fixed C locale keeps the point as decimal separator whatever the process locale is. It is
    // created once and reused.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    char* end = nullptr;
    const double v = strtod_l(bytes.constData(), &end, c);
    // The number must use up the whole text. "2024-01-05" stops after 2024 and so is left to the
    // date readers.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    // The size picks the unit, and the sign is ignored so that times before 1970 scale alike.
    // 1700000000 stays as seconds, while 1700000000000 lies between 1e11 and 1e14 and is divided
    // by 1e3 to the same moment.
    const double x = std::fabs(v);
    if (x >= 1e17)
        return v / 1e9;
    if (x >= 1e14)
        return v / 1e6;
    if (x >= 1e11)
        return v / 1e3;
    return v;
}

std::optional<double> iso8601(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(\\.[0-9]+)?(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))$"));
    const QRegularExpressionMatch m = pattern.match(text.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    const QTime time(m.capturedView(4).toInt(), m.capturedView(5).toInt(), m.capturedView(6).toInt());
    // The pattern checks only digits and layout; month 13, 30 February or second 60 fail here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    qint64 offset = 0;
    // Group 9 is the sign and is empty after "Z", which leaves the offset at 0.
    if (!m.capturedView(9).isEmpty()) {
        const int hours = m.capturedView(10).toInt();
        const int minutes = m.capturedView(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (m.capturedView(9) == u"-" ? -1 : 1);
    }
    // The fields were read as if in UTC, so the offset is taken off: 12:00 at +03:00 loses 10800
    // seconds and becomes 09:00 UTC.
    double t = double(QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - offset);
    // The group includes its point, so ".25" becomes "0.25" before conversion.
    if (!m.capturedView(7).isEmpty())
        t += m.capturedView(7).toString().prepend(u'0').toDouble();
    return t;
}

// The moment of a local date and time; a time inside a daylight-saving gap
// is read with the offset before the gap, which moves it forward.
double localMoment(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    const QDateTime local(date, time, zone);
    if (local.isValid())
        return double(local.toSecsSinceEpoch());
    const qint64 wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // One day earlier lies before the gap and gives the old offset. If clocks go from 02:00 at +1
    // to 03:00 at +2, then 02:30 becomes 01:30 UTC, which the zone shows as 03:30.
    const int before = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(wall - 86400, Qt::UTC));
    return double(wall - before);
}

std::optional<double> written(QStringView text, const QTimeZone& zone)
{
    // The five patterns, in order; numbers in fields of one or two digits,
    // years of four.
    static const QRegularExpression ymd(QStringLiteral(
        "^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})(?: ([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
    static const QRegularExpression dmy(
        QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})(?: ([0-9]{1,2}):([0-9]{1,2}))?$"));
    QDate date;
    // Midnight stands for an omitted time. A default QTime would be null and fail the validity
    // check below.
    QTime time(0, 0);
    if (const auto m = ymd.match(text.toString()); m.hasMatch()) {
        date = QDate(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
        if (m.hasCaptured(4))
            time = QTime(m.capturedView(4).toInt(), m.capturedView(5).toInt(),
                         m.hasCaptured(6) ? m.capturedView(6).toInt() : 0);
    } else if (const auto d = dmy.match(text.toString()); d.hasMatch()) {
        // Day comes first in this form, so the groups are passed in reverse: "5.1.2024" is 5
        // January.
        date = QDate(d.capturedView(3).toInt(), d.capturedView(2).toInt(), d.capturedView(1).toInt());
        if (d.hasCaptured(4))
            time = QTime(d.capturedView(4).toInt(), d.capturedView(5).toInt());
    } else {
        return std::nullopt;
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return localMoment(date, time, zone);
}

QDateTime at(double moment, const QTimeZone& zone)
{
    // Floor, unlike a plain cast, also goes downwards before 1970: -0.0005 seconds becomes
    // millisecond -1, not 0.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(moment * 1000)), zone);
}

QString icuLocale(const QString& lang)
{
    char id[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    // ICU has its own spelling of locales: "pt-BR" becomes "pt_BR". A tag that cannot be converted
    // falls back to English.
    uloc_forLanguageTag(lang.toLatin1().constData(), id, sizeof id, nullptr, &status);
    return U_SUCCESS(status) ? QString::fromLatin1(id) : QStringLiteral("en");
}

} // namespace

std::optional<double> parse(QStringView text, const QTimeZone& zone)
{
    const QStringView trimmed = text.trimmed();
    // The first reader that accepts the text decides. A number out of range gives no result and is
    // not tried as a date.
    if (auto v = number(trimmed))
        return readable(*v);
    if (auto v = iso8601(trimmed))
        return readable(*v);
    if (auto v = written(trimmed, zone))
        return readable(*v);
    return std::nullopt;
}

std::optional<double> parse(QStringView text)
{
    return parse(text, QTimeZone::systemTimeZone());
}

QString gmtOffset(int offsetSeconds)
{
    if (offsetSeconds == 0)
        return QStringLiteral("GMT");
    // Working on the absolute value keeps the divisions free of negative remainders. For -12600
    // the hours are 3 and the minutes 210 % 60 = 30, giving "GMT-03:30".
    const int a = std::abs(offsetSeconds);
    QString text = QStringLiteral("GMT%1%2:%3")
                       .arg(QChar(offsetSeconds < 0 ? u'-' : u'+'))
                       .arg(a / 3600, 2, 10, QLatin1Char('0'))
                       .arg(a / 60 % 60, 2, 10, QLatin1Char('0'));
    // Seconds appear only when the offset has them: 1172 gives "GMT+00:19:32".
    if (a % 60)
        text += QStringLiteral(":%1").arg(a % 60, 2, 10, QLatin1Char('0'));
    return text;
}

QString relative(double moment, double now, const QTimeZone& zone, const QString& lang)
{
    // The first calendar unit, from years down, that the distance fills
    // at least once; its count, with the sign of the direction.
    const bool future = moment >= now;
    // The earlier moment always goes into from, so the distances below are not negative; sign puts
    // the direction back.
    const QDateTime from = at(future ? now : moment, zone);
    const QDateTime to = at(future ? moment : now, zone);
    const auto sign = [&](qint64 n) { return double(future ? n : -n); };
    double value = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    if (!from.isValid() || !to.isValid())
        return {};
    qint64 months = (qint64(to.date().year()) - from.date().year()) * 12 + to.date().month() - from.date().month();
    // The month difference ignores day and time, so an unfinished last month is taken off. From 31
    // January to 1 March it is 2, but two months on is 31 March, past the end, so 1 remains.
    if (months > 0 && from.addYears(int(months / 12)).addMonths(int(months % 12)) > to)
        --months;
    // Units below a month are fixed lengths in seconds, and division drops the remainder: 13 days
    // are 1 week.
    const qint64 seconds = (to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 1000;
    if (months >= 12) {
        value = sign(months / 12);
        unit = UDAT_REL_UNIT_YEAR;
    } else if (months >= 1) {
        value = sign(months);
        unit = UDAT_REL_UNIT_MONTH;
    } else if (seconds >= 7 * 86400) {
        value = sign(seconds / (7 * 86400));
        unit = UDAT_REL_UNIT_WEEK;
    } else if (seconds >= 86400) {
        value = sign(seconds / 86400);
        unit = UDAT_REL_UNIT_DAY;
    } else if (seconds >= 3600) {
        value = sign(seconds / 3600);
        unit = UDAT_REL_UNIT_HOUR;
    } else if (seconds >= 60) {
        value = sign(seconds / 60);
        unit = UDAT_REL_UNIT_MINUTE;
    } else {
        value = sign(seconds);
    }
    // ICU calls do nothing when handed a failed status, so it has to start as zero error.
    UErrorCode status = U_ZERO_ERROR;
    URelativeDateTimeFormatter* f = ureldatefmt_open(icuLocale(lang).toLatin1().constData(), nullptr,
                                                      UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, &status);
    if (U_FAILURE(status))
        return {};
    UChar buffer[128];
    const int32_t n = ureldatefmt_formatNumeric(f, value, unit, buffer, 128, &status);
    // Closed before the status is checked, so the formatter is released on failure too. A text too
    // long for the buffer is such a failure and gives an empty string.
    ureldatefmt_close(f);
    if (U_FAILURE(status))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), n);
}

KeyValueList rows(double moment, const QTimeZone& zone, double now, const QString& lang)
{
    const QDateTime utc = at(moment, QTimeZone::utc());
    const QDateTime local = at(moment, zone);
    // The qint64 casts need a moment within the range that parse lets through. The local offset is
    // taken from the moment itself, so daylight saving follows that date and not today's.
    return {
        {BL::t(lang, "Seconds", "Секунды"), QString::number(qint64(std::floor(moment)))},
        {BL::t(lang, "Milliseconds", "Миллисекунды"), QString::number(qint64(std::round(moment * 1000)))},
        {QStringLiteral("ISO 8601"), utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"))},
        {QStringLiteral("UTC"), utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"))},
        {BL::t(lang, "Local", "Локальное"),
         local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + gmtOffset(local.offsetFromUtc())},
        {BL::t(lang, "Relative", "Относительно"), relative(moment, now, zone, lang)},
    };
}

KeyValueList rows(double moment)
{
    // The clock counts milliseconds; dividing as a double keeps the fraction of the second.
    return rows(moment, QTimeZone::systemTimeZone(), double(QDateTime::currentMSecsSinceEpoch()) / 1000,
                L10n::lang());
}

} // namespace mirelto::TimestampTool
