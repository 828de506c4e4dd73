#pragma once

#include "platform/HTTPEngine.h"

#include <atomic>

namespace mirelto {

// The API client's two transport settings. They are read when a request
// starts, so a change applies from the next request on, never to one already
// in flight.
class ApiSessionDelegate {
public:
    std::atomic<bool> followRedirects {true};
    std::atomic<bool> verifySSL {true};

    void configure(HTTPEngineRequest& request) const
    {
        request.followRedirects = followRedirects.load();
        request.verifyTls = verifySSL.load();
    }
};

} // namespace mirelto
