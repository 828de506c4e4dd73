/*
 * Lists the languages that have a translation table and reads a table's raw JSON from the
 * program's resources.
 */
#include "localisation/L10nStrings.h"

#include <QFile>
#include <QStringList>

namespace mirelto::L10nStrings {

// The order is also the column order of the feature tables, so moving a code shifts their
// translations.
const QStringList& tableLanguages()
{
    static const QStringList codes = {
        QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("cs"), QStringLiteral("tr"),
        QStringLiteral("el"), QStringLiteral("ar"), QStringLiteral("hi"), QStringLiteral("zh-Hans"),
        QStringLiteral("ja"), QStringLiteral("ko"),
    };
    return codes;
}

std::optional<QByteArray> json(const QString& code)
{
    // Only listed codes get into the resource path.
    if (!tableLanguages().contains(code))
        return std::nullopt;
    // The tables are compiled into the program as resources.
    QFile file(QStringLiteral(":/localisation/tables/") + code + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace mirelto::L10nStrings
