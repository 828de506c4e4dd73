#pragma once

#include "api/ApiRequest.h"

#include <vector>

namespace mirelto {

// A named group of requests with variables of its own.
struct ApiCollection {
    QString id;
    QString name;
    std::vector<ApiRequest> requests;
    std::vector<ApiPair> variables;
    // Shown expanded in the sidebar.
    bool open = true;

    static ApiCollection make(QString name = {});
    JSONValue toJSON() const;
    static std::optional<ApiCollection> fromJSON(const JSONValue& value);
    bool operator==(const ApiCollection&) const = default;
};

// A named set of variables that the user makes active.
struct ApiEnvironment {
    QString id;
    QString name;
    std::vector<ApiPair> variables;

    static ApiEnvironment make(QString name = {});
    JSONValue toJSON() const;
    static std::optional<ApiEnvironment> fromJSON(const JSONValue& value);
    bool operator==(const ApiEnvironment&) const = default;
};

} // namespace mirelto
