#pragma once

#include <QString>

#include <optional>

// The display texts of requests and devices are members of NetEntry and
// Device (store/EventRecords.h); they are implemented in DisplayHelpers.cpp
// next to the GraphQL operation name below.

namespace mirelto::GraphQL {

// The operation name of a GraphQL request body: its "operationName", or the
// name after the first "query", "mutation" or "subscription" of its query
// text; the first element of a batch counts. None for anything else.
std::optional<QString> operation(const QString& body);

} // namespace mirelto::GraphQL
