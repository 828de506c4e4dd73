/*
 * Speaks the client side of a WebSocket over a blocking loopback socket. The constructor records
 * whether connecting and upgrading worked, and later calls do not check that flag. Bytes read pile
 * up in one buffer that is never trimmed, so a marker that came earlier satisfies a later wait at
 * once.
 */
#include "support/RawLinkApp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace mirelto::test {

RawLinkApp::RawLinkApp(quint16 port, bool upgrade)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (ok_ && upgrade) {
        ok_ = sendAll("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
            && readUntil("\r\n\r\n");
    }
}

RawLinkApp::~RawLinkApp()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string RawLinkApp::frame(const std::string& payload)
{
    // 0x81 starts a final text frame. The length follows in one of three forms, with 0x80 marking
    // the mask: 5 bytes give 0x85, 300 give 0xFE 0x01 0x2C, and from 65536 on 0xFF precedes eight
    // bytes, high byte first.
    std::string f(1, char(0x81));
    const size_t n = payload.size();
    if (n < 126) {
        f.push_back(char(0x80 | n));
    } else if (n < 65536) {
        f.push_back(char(0x80 | 126));
        f.push_back(char(n >> 8));
        f.push_back(char(n & 0xff));
    } else {
        f.push_back(char(0x80 | 127));
        for (int i = 7; i >= 0; --i)
            f.push_back(char((quint64(n) >> (8 * i)) & 0xff));
    }
    const char mask[4] = {0x5a, 0x13, 0x7e, 0x21};
    f.append(mask, 4);
    for (size_t i = 0; i < n; ++i)
        f.push_back(char(payload[i] ^ mask[i % 4]));
    return f;
}

bool RawLinkApp::sendAll(const std::string& bytes)
{
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n) {
        // A send may take just part of the bytes. MSG_NOSIGNAL makes a closed peer a false return
        // instead of a SIGPIPE that ends the process.
        const ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

std::string RawLinkApp::pings(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out.push_back(char(0x89));
        // 125 bytes is the most a control frame may carry, so each ping takes 131 bytes in all.
        out.push_back(char(0x80 | 125));
        out.append(4, '\0');
        out.append(125, 'p');
    }
    return out;
}

bool RawLinkApp::readUntil(const char* marker, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[65536];
    size_t from = 0;
    while (received_.find(marker, from) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            return false;
        const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
        if (r <= 0)
            return false;
        // The next search backs up 64 bytes, so a marker of up to 65 characters split across two
        // reads is still found.
        from = received_.size() > 64 ? received_.size() - 64 : 0;
        received_.append(buf, size_t(r));
    }
    return true;
}

bool RawLinkApp::hello(const std::string& app)
{
    return sendAll(frame(R"({"t":"hello","app":")" + app + "\"}")) && readUntil("\"rules\"");
}

} // namespace mirelto::test
