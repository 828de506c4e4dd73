#pragma once

#include "api/ApiRecords.h"

#include <vector>

namespace mirelto {

// One saved request of the API client.
struct ApiRequest {
    QString id;
    QString name;
    // As typed; not checked here.
    QString method = QStringLiteral("GET");
    // As typed, possibly with "{{variables}}" and a query, kept in step with
    // `params` by setURL and setParams.
    QString url;
    std::vector<ApiPair> params;
    std::vector<ApiPair> headers;
    ApiBodyKind bodyKind = ApiBodyKind::none;
    QString body;
    std::vector<ApiPair> form;
    ApiAuth auth;
    std::vector<ApiCheck> checks;
    std::vector<ApiCapture> captures;

    // A new request with a fresh id and every other field at its default.
    static ApiRequest make(QString name = {}, QString method = QStringLiteral("GET"), QString url = {});

    // The name to show: the name, else the URL without scheme and query,
    // else "New request".
    QString title() const;
    // An independent duplicate in which the request and every row, check
    // and capture have fresh ids.
    ApiRequest copy() const;
    // Replaces the params and writes the URL's query from the enabled,
    // non-blank ones, unencoded.
    void setParams(std::vector<ApiPair> pairs);
    // Replaces the URL and rebuilds the params from its query, reusing the
    // enabled params' ids and keeping every disabled param.
    void setURL(const QString& text);

    JSONValue toJSON() const;
    static std::optional<ApiRequest> fromJSON(const JSONValue& value);
    bool operator==(const ApiRequest&) const = default;
};

size_t qHash(const ApiRequest& r, size_t seed = 0);

} // namespace mirelto
