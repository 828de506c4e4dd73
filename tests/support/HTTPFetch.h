#pragma once

#include "platform/HTTPEngine.h"

namespace mirelto::test {

// Sends one request through the engine and runs the event loop until its
// result arrives (at most `waitMs`); a request that never finishes fails the
// calling test and gives an empty result.
HTTPResult fetch(HTTPEngine& engine, HTTPEngineRequest request, int waitMs = 30000);

// A GET of `url` with everything else at its defaults.
HTTPEngineRequest get(const QString& url);

} // namespace mirelto::test
