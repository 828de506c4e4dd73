#pragma once

#include <QtGlobal>

#include <string>

namespace mirelto::test {

// One app on the debug link over a plain blocking socket on loopback, with
// its WebSocket framing written by hand, so a test can send as fast as TCP
// takes bytes, or misbehave in ways a client library would not allow.
class RawLinkApp {
public:
    // Connects; with `upgrade` also completes the WebSocket handshake.
    explicit RawLinkApp(quint16 port, bool upgrade = true);
    ~RawLinkApp();
    RawLinkApp(const RawLinkApp&) = delete;
    RawLinkApp& operator=(const RawLinkApp&) = delete;

    bool ok() const { return ok_; }
    int fd() const { return fd_; }

    // A masked text frame holding `payload`.
    static std::string frame(const std::string& payload);
    // `count` masked pings of 125 bytes each, every one answered by a pong.
    static std::string pings(int count);

    bool sendAll(const std::string& bytes);
    // Reads until `marker` has come, the peer closed or `timeoutMs` passed.
    bool readUntil(const char* marker, int timeoutMs = 20000);
    // Says hello as `app` and waits for the rules answer of the registration.
    bool hello(const std::string& app);
    // Whatever was read so far.
    const std::string& received() const { return received_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::string received_;
};

} // namespace mirelto::test
