#pragma once

#include "api/ApiCollection.h"
#include "api/ApiRequest.h"

#include <functional>
#include <variant>

namespace mirelto {

// What the API client offers to share: a collection, an environment or a
// request.
using ApiShareable = std::variant<ApiCollection, ApiEnvironment, ApiRequest>;
// "Share securely…": hands the item on to sharing, which the application
// connects; the client itself knows nothing of shares.
using ApiShareAction = std::function<void(ApiShareable)>;

} // namespace mirelto
