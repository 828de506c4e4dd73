#pragma once

#include "store/EventRecords.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace mirelto {

// The kind filter of the network page.
enum class NetKind { all, errors, mocked, graphql, media };

namespace NetKinds {
inline constexpr std::array<NetKind, 5> allCases{NetKind::all, NetKind::errors, NetKind::mocked, NetKind::graphql,
                                                 NetKind::media};
QString rawValue(NetKind kind);
std::optional<NetKind> fromRaw(const QString& raw);
// In the interface language; "GraphQL" in every language.
QString title(NetKind kind);
} // namespace NetKinds

// How a captured request reads at a glance.
namespace NetStatus {
// An error, or a status of 0 or at least 400. No status and no error is
// not failed, nor is a negative status without an error.
bool failed(const NetEntry& entry);
// The status pill's text: the status when it is at least 1, else "ERR"
// with an error, "…" while pending and "0" once done.
QString text(const NetEntry& entry);
} // namespace NetStatus

// One choice of the status filter.
struct StatusGroup {
    QString tag;
    QString title;
};

// What the page's filters hold.
struct NetFilter {
    QString query;
    // "*" is any method; compared exactly, letter case included.
    QString method = QStringLiteral("*");
    // "all", "2xx", "3xx", "4xx" or "5xx"; anything else lets all pass.
    QString statusFilter = QStringLiteral("all");
    NetKind kind = NetKind::all;

    // Whether the method or the status narrows the list; the kind and the
    // text do not count.
    bool active() const { return method != u"*" || statusFilter != u"all"; }

    // The status groups, built once for the process.
    static const std::vector<StatusGroup>& statuses();
    // The methods the method filter offers, "*" first.
    static const std::vector<QString>& methods();

    friend bool operator==(const NetFilter&, const NetFilter&) = default;
};

} // namespace mirelto
