#pragma once

#include "api/ApiRequest.h"

#include <QDateTime>

#include <optional>

namespace mirelto {

// One sent request as the history keeps it.
struct ApiHistoryEntry {
    QString id;
    QDateTime date;
    // The request exactly as it was sent.
    ApiRequest request;
    // Absent when the response had no status.
    std::optional<int> status;
    double ms = 0;
    std::optional<QString> error;

    // Every member but an absent status or error; never null.
    JSONValue toJSON() const;
    // Strict: id, date, request and ms must be there with the right types;
    // status and error may be missing or null; any wrong type fails the entry.
    static std::optional<ApiHistoryEntry> fromJSON(const JSONValue& value);
    bool operator==(const ApiHistoryEntry&) const = default;
};

namespace ApiDates {
// "yyyy-MM-ddTHH:mm:ssZ" in UTC, whole seconds.
QString write(const QDateTime& date);
// Only exactly that form; fractions, offsets and other forms give none.
std::optional<QDateTime> read(QStringView text);
} // namespace ApiDates

} // namespace mirelto
