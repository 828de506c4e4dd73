/*
 * Supplies the choices of the network page's filters and the short status reading of a request.
 * Each kind has a fixed raw name, which fromRaw() reads back exactly, and a title that may depend
 * on the interface language. The request table tests its rows with NetStatus::failed() and
 * searches and shows NetStatus::text(), so a change to either alters what the filters find.
 */
#include "network/NetFilter.h"

#include "localisation/L10n.h"

namespace mirelto {

namespace NetKinds {

QString rawValue(NetKind kind)
{
    switch (kind) {
    case NetKind::all:
        return QStringLiteral("all");
    case NetKind::errors:
        return QStringLiteral("errors");
    case NetKind::mocked:
        return QStringLiteral("mocked");
    case NetKind::graphql:
        return QStringLiteral("graphql");
    case NetKind::media:
        return QStringLiteral("media");
    }
    return QStringLiteral("all");
}

std::optional<NetKind> fromRaw(const QString& raw)
{
    for (NetKind k : allCases) {
        if (rawValue(k) == raw)
            return k;
    }
    return std::nullopt;
}

QString title(NetKind kind)
{
    switch (kind) {
    case NetKind::all:
        return L10n::tr("All", "Все");
    case NetKind::errors:
        return L10n::tr("Errors", "Ошибки");
    case NetKind::mocked:
        return L10n::tr("Mocked", "Подменённые");
    case NetKind::graphql:
        return QStringLiteral("GraphQL");
    case NetKind::media:
        return L10n::tr("Media", "Медиа");
    }
    return {};
}

} // namespace NetKinds

namespace NetStatus {

bool failed(const NetEntry& entry)
{
    return entry.error.has_value() || (entry.status && (*entry.status == 0 || *entry.status >= 400));
}

QString text(const NetEntry& entry)
{
    // The status is looked at before the error, so a request with status 200 and an error reads
    // "200" although failed() is true for it. A status of 0 or below falls through: with an error
    // it reads "ERR".
    if (entry.status && *entry.status >= 1)
        return QString::number(*entry.status);
    if (entry.error)
        return QStringLiteral("ERR");
    if (!entry.done)
        return QStringLiteral("\u2026");
    return QStringLiteral("0");
}

} // namespace NetStatus

const std::vector<StatusGroup>& NetFilter::statuses()
{
    // Built on the first call; the returned reference stays valid afterwards.
    static const std::vector<StatusGroup> groups{
        {QStringLiteral("all"), L10n::tr("Any status", "Любой статус")},
        {QStringLiteral("2xx"), QStringLiteral("2xx")},
        {QStringLiteral("3xx"), QStringLiteral("3xx")},
        {QStringLiteral("4xx"), QStringLiteral("4xx")},
        {QStringLiteral("5xx"), QStringLiteral("5xx")},
    };
    return groups;
}

const std::vector<QString>& NetFilter::methods()
{
    static const std::vector<QString> list{QStringLiteral("*"),     QStringLiteral("GET"),   QStringLiteral("POST"),
                                           QStringLiteral("PUT"),   QStringLiteral("PATCH"), QStringLiteral("DELETE")};
    return list;
}

} // namespace mirelto
