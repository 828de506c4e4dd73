/*
 * Lets a test play a scripted server against a real client. The constructor opens the port and
 * starts the thread, port() tells the client where to connect, and the script talks through
 * readSome, sendAll and idle. The waits are cut into short slices, so the stop flag set by the
 * destructor is soon seen.
 */
#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace mirelto::test {

// A listener on 127.0.0.1 that runs a script on the one connection it
// accepts, on a thread of its own. The script is handed the socket and a
// stop check; the destructor ends the script and joins it.
class LoopbackPeer {
public:
    using Script = std::function<void(int fd, const std::function<bool()>& stopping)>;

    explicit LoopbackPeer(Script script, int backlog = 8)
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // sin_port stays zero, so the kernel picks a free port and getsockname reads it back.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listenFd_, backlog);
        if (script)
            thread_ = std::thread([this, script = std::move(script)] {
                pollfd p {listenFd_, POLLIN, 0};
                // A bare accept would block the destructor's join for good if no client came.
                while (!stop_ && ::poll(&p, 1, 50) <= 0) { }
                if (stop_)
                    return;
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    return;
                // The socket is closed after the script returns, so the script must not close it.
                script(fd, [this] { return stop_.load(); });
                ::close(fd);
            });
    }

    ~LoopbackPeer()
    {
        // The flag goes up before the join, and the listener closes after it, while no thread
        // polls it.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(listenFd_);
    }

    quint16 port() const { return port_; }

    // Waits up to the stop for `n` bytes; gives what came.
    static QByteArray readSome(int fd, qsizetype n, const std::function<bool()>& stopping)
    {
        QByteArray out;
        while (out.size() < n && !stopping()) {
            pollfd p {fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char chunk[4096];
            // Asking for no more than is missing leaves later bytes for the next call.
            const ssize_t got = ::recv(fd, chunk, size_t(std::min<qsizetype>(n - out.size(), sizeof chunk)), 0);
            if (got <= 0)
                break;
            out.append(chunk, got);
        }
        return out;
    }

    static void sendAll(int fd, QByteArrayView bytes)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            // MSG_NOSIGNAL turns a closed client into an error return instead of a SIGPIPE that
            // would end the test process.
            const ssize_t n = ::send(fd, bytes.data() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            at += n;
        }
    }

    static void idle(const std::function<bool()>& stopping)
    {
        while (!stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

private:
    int listenFd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};

} // namespace mirelto::test
