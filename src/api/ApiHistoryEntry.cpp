/*
 * Turns history entries into JSON objects and back, with dates going through the ApiDates pair, so
 * whatever form one side writes the other must accept. Reading checks that the four required
 * members are present and of the right type before it builds an entry, then handles the two
 * optional ones. A failed check gives no entry at all, so a caller never gets a half-filled one.
 */
#include "api/ApiHistoryEntry.h"


#include <cmath>
#include <limits>

namespace mirelto {

namespace ApiDates {

// Drops the milliseconds by subtracting them, so the time goes down to its second and never rounds
// up: 10:00:05.900 becomes 10:00:05Z.
QString write(const QDateTime& date)
{
    const QDateTime utc = date.toUTC();
    const QDateTime whole = utc.addMSecs(-utc.time().msec());
    return whole.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> read(QStringView text)
{
    // 0123456789012345678 9
    // yyyy-MM-ddTHH:mm:ssZ
    if (text.size() != 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':' || text[19] != u'Z')
        return std::nullopt;
    // Accepts digits alone, so a sign or a space fails, and sets out only on success.
    const auto number = [&](qsizetype at, qsizetype length, int* out) {
        int v = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *out = v;
        return true;
    };
    int year, month, day, hour, minute, second;
    if (!number(0, 4, &year) || !number(5, 2, &month) || !number(8, 2, &day) || !number(11, 2, &hour)
        || !number(14, 2, &minute) || !number(17, 2, &second))
        return std::nullopt;
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    // The digit checks let through values such as month 13, 30 February or year 0000; they are
    // refused here.
    if (year < 1 || !d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t, Qt::UTC);
}

} // namespace ApiDates

JSONValue ApiHistoryEntry::toJSON() const
{
    JSONValue o = JSONValue::object({{QStringLiteral("id"), id},
                                     {QStringLiteral("date"), ApiDates::write(date)},
                                     {QStringLiteral("request"), request.toJSON()},
                                     {QStringLiteral("ms"), ms}});
    if (status)
        o.insert(QStringLiteral("status"), *status);
    if (error)
        o.insert(QStringLiteral("error"), *error);
    return o;
}

std::optional<ApiHistoryEntry> ApiHistoryEntry::fromJSON(const JSONValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const JSONObject& o = value.toObject();
    const JSONValue* id = o.find(u"id");
    const JSONValue* date = o.find(u"date");
    const JSONValue* request = o.find(u"request");
    const JSONValue* ms = o.find(u"ms");
    if (!id || !id->isString() || !date || !date->isString() || !request || !request->isObject() || !ms
        || !ms->isNumber())
        return std::nullopt;
    ApiHistoryEntry e;
    e.id = id->toString();
    const std::optional<QDateTime> when = ApiDates::read(date->stringView());
    if (!when)
        return std::nullopt;
    e.date = *when;
    e.request = *ApiRequest::fromJSON(*request);
    e.ms = ms->toDouble();
    if (const JSONValue* status = o.find(u"status"); status && !status->isNull()) {
        // A status that is not a number becomes NaN, which equals nothing, so the negated test
        // below refuses it. The test also refuses 200.5 and infinity, and its bound keeps the cast
        // to int in range.
        const double s = status->isNumber() ? status->toDouble() : std::nan("");
        if (!(std::floor(s) == s && std::abs(s) <= std::numeric_limits<int>::max()))
            return std::nullopt;
        e.status = int(s);
    }
    if (const JSONValue* error = o.find(u"error"); error && !error->isNull()) {
        if (!error->isString())
            return std::nullopt;
        e.error = error->toString();
    }
    return e;
}

} // namespace mirelto
