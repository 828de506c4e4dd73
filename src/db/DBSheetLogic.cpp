/*
 * Works out the connection sheet's field values without any widgets: default ports, the port after
 * a change of kind, typed numbers, the title and the user hint. The functions hold no state of
 * their own; changeKind alone writes, and only to the connection passed in. Zero doubles as "no
 * port" and as the result of unreadable input.
 */
#include "db/DBSheetLogic.h"

#include "db/PostgresDriver.h"
#include "localisation/FeatureStrings.h"

#include <algorithm>
#include <limits>

namespace mirelto::DBSheetLogic {

qint64 defaultPort(DBKind kind)
{
    switch (kind) {
    case DBKind::postgres:
        return 5432;
    case DBKind::sqlite:
        return 0;
    case DBKind::redis:
        return 6379;
    }
    return 0;
}

void changeKind(DBConnection& connection, DBKind kind)
{
    // Compared while connection.kind still holds the old kind. Going from Postgres to Redis, 5432
    // becomes 6379, but a typed 5433 stays.
    if (connection.port == defaultPort(connection.kind) || connection.port == 0)
        connection.port = defaultPort(kind);
    connection.kind = kind;
}

qint64 number(const QString& typed)
{
    quint64 value = 0;
    bool any = false;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        char32_t c = typed[i].unicode();
        // Joins a surrogate pair first, so a digit outside the basic plane is classed as a number
        // and gives 0 instead of being skipped as two unknown halves.
        if (typed[i].isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(typed[i], typed[i + 1]);
            ++i;
        }
        const auto category = QChar::category(c);
        if (category != QChar::Number_DecimalDigit && category != QChar::Number_Letter && category != QChar::Number_Other)
            continue;
        // A number of another script, or a fraction, reads as no number.
        if (c < U'0' || c > U'9')
            return 0;
        any = true;
        const quint64 digit = quint64(c - U'0');
        // Tested before multiplying, so value never overflows: after 922337203685477580 a 7 still
        // fits, while an 8 gives 0.
        if (value > (quint64(std::numeric_limits<qint64>::max()) - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return any ? qint64(value) : 0;
}

QString title(const std::vector<DBConnection>& saved, const DBConnection& connection)
{
    const bool known = std::any_of(saved.cbegin(), saved.cend(), [&](const DBConnection& c) { return c.id == connection.id; });
    return known ? BL::t("Edit connection", "Изменить подключение") : BL::t("New connection", "Новое подключение");
}

QString userHint(DBKind kind)
{
    if (kind == DBKind::redis)
        return QStringLiteral("default");
    return PostgresDriver::loginName();
}

} // namespace mirelto::DBSheetLogic
