#pragma once

#include "api/ApiRecords.h"

#include <QString>

#include <optional>
#include <vector>

namespace mirelto {

class JSONValue;

// The GraphQL tool's files in its backend folder. Every key of these records
// is required when reading; one bad entry fails its whole file.
namespace GQLFiles {
inline const QString folder = QStringLiteral("GraphQL");
inline const QString state = QStringLiteral("state.json");
inline const QString history = QStringLiteral("history.json");
inline const QString saved = QStringLiteral("saved.json");
} // namespace GQLFiles

// What the GraphQL editor holds between runs.
struct GQLState {
    QString endpoint;
    // Header rows, read leniently like every ApiPair.
    std::vector<ApiPair> headers;
    QString query;
    QString variables;
    QString operationName;

    JSONValue toJSON() const;
    static std::optional<GQLState> fromJSON(const JSONValue& value);
    friend bool operator==(const GQLState&, const GQLState&) = default;
};

struct GQLSavedQuery {
    QString id;
    QString name;
    QString query;
    QString variables;
    QString operationName;

    JSONValue toJSON() const;
    static std::optional<GQLSavedQuery> fromJSON(const JSONValue& value);
    static std::optional<std::vector<GQLSavedQuery>> listFromJSON(const JSONValue& value);
    friend bool operator==(const GQLSavedQuery&, const GQLSavedQuery&) = default;
};

struct GQLHistoryEntry {
    QString id;
    // Seconds since 2001-01-01 UTC, with their fraction.
    double date = 0;
    QString endpoint;
    QString query;
    QString variables;
    QString operationName;
    // 0 when the request failed or the answer was not HTTP.
    qint64 status = 0;
    double ms = 0;

    JSONValue toJSON() const;
    static std::optional<GQLHistoryEntry> fromJSON(const JSONValue& value);
    static std::optional<std::vector<GQLHistoryEntry>> listFromJSON(const JSONValue& value);
    friend bool operator==(const GQLHistoryEntry&, const GQLHistoryEntry&) = default;
};

} // namespace mirelto
