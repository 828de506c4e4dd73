#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace mirelto {

// One request read off an MCP connection: a small subset of HTTP/1.1, one
// request per connection, the body taken by Content-Length only.
struct HTTPRequest {
    // The largest body accepted, and the most bytes a head may take.
    static constexpr qsizetype maxBytes = 4 * 1024 * 1024;

    // The first word of the request line as sent (not case-folded).
    QString method;
    // The request target up to its first "?".
    QString path;
    // In arrival order; names keep their case, duplicates are kept.
    std::vector<std::pair<QString, QString>> headers;
    QByteArray body;

    // The value of the first header of that name, compared without regard
    // to case; none when there is no such header.
    std::optional<QString> header(QStringView name) const;

    // The request the bytes hold, or none when they do not yet hold a whole
    // one (or hold one that is refused, see HTTPRequestReader).
    static std::optional<HTTPRequest> parse(QByteArrayView bytes);
};

// Reads one request from the bytes of a connection as they arrive. The search
// for the blank line resumes where the last one stopped, so a head sent a
// byte at a time costs no more than one sent whole.
class HTTPRequestReader {
public:
    enum class State {
        // More bytes are needed.
        reading,
        // request() holds the request.
        complete,
        // The connection is to be closed without an answer: a negative or
        // oversized Content-Length, or more than maxBytes without a head.
        refused,
    };

    State append(QByteArrayView bytes);
    State state() const { return state_; }
    // The blank line came after a request line of two words or more.
    bool hasHead() const { return haveHead_; }
    // How many more bytes the reader can use: the rest of the body once the
    // head is in, otherwise up to the cap.
    qsizetype wanted() const;
    const HTTPRequest& request() const { return request_; }

private:
    bool takeHead(qsizetype end);

    State state_ = State::reading;
    QByteArray buffer_;
    // Where the next search for CR LF CR LF starts.
    qsizetype scanned_ = 0;
    // The head was complete but its request line was not: such a request
    // never completes, so further bytes are only counted.
    bool stuck_ = false;
    qsizetype stuckBytes_ = 0;
    bool haveHead_ = false;
    qsizetype bodyStart_ = 0;
    qsizetype contentLength_ = 0;
    HTTPRequest request_;
};

} // namespace mirelto
