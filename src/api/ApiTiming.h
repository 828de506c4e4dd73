#pragma once

#include <optional>

namespace mirelto {

// How long each network phase of a request's last transaction took, in
// milliseconds; a phase that was not measured is absent.
struct ApiTiming {
    std::optional<double> dns;
    // Connection set-up without its TLS part.
    std::optional<double> connect;
    std::optional<double> tls;
    std::optional<double> send;
    // From the end of sending to the first response byte.
    std::optional<double> wait;
    std::optional<double> download;

    bool operator==(const ApiTiming&) const = default;
};

} // namespace mirelto
