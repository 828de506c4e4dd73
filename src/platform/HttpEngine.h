#pragma once

#include "platform/Task.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mirelto {

// Ordered header fields; a name may repeat.
using HttpHeaders = std::vector<std::pair<QString, QString>>;

// Cookies kept in memory and shared by every request that carries the same
// jar; made by HttpEngine::makeCookieJar(). A request without a jar neither
// sends nor keeps cookies (beyond a Cookie header it sets itself).
class HttpCookieJar;

namespace detail {
struct HttpStream;
}

struct HttpRequest {
    // Sent exactly as given (no upper-casing); must be an HTTP token.
    QByteArray method = "GET";
    QString url;
    // Sent in this order. An empty value is sent as an empty field.
    HttpHeaders headers;
    // Absent: no body. Present, even empty: sent with its Content-Length.
    std::optional<QByteArray> body;
    // Idle limit in seconds: for connecting, and for a transfer that moves
    // less than one byte per second for that long. 0: none.
    double timeout = 60;
    // Limit on the whole request in seconds. 0: none.
    double totalTimeout = 0;
    bool followRedirects = true;
    // Off: the server's certificate is accepted as it is.
    bool verifyTls = true;
    std::shared_ptr<HttpCookieJar> cookies;
    // Off: a connection of its own, closed afterwards, shared with no other request.
    bool reuseConnection = true;
    // Largest body (after decoding) taken in, streamed or not; past it the
    // request fails with tooLarge. 0: no limit.
    qint64 maxBodyBytes = 0;
};

enum class HttpError {
    none,
    cancelled,
    invalidRequest,
    unsupportedURL,
    timedOut,
    hostNotFound,
    cannotConnect,
    certificateUntrusted,
    tls,
    tooManyRedirects,
    redirectRefused,
    tooLarge,
    badResponse,
    connectionLost,
    decoding,
    other,
};

// When the events of the last transaction (the one after every redirect)
// happened, in milliseconds from its start. An event that did not happen is
// absent; a request on a kept connection has no lookup, connect or TLS events.
struct HttpMetrics {
    std::optional<double> domainLookupStart;
    std::optional<double> domainLookupEnd;
    std::optional<double> connectStart;
    // Includes the TLS handshake, as secureConnectionEnd.
    std::optional<double> connectEnd;
    std::optional<double> secureConnectionStart;
    std::optional<double> secureConnectionEnd;
    std::optional<double> requestStart;
    std::optional<double> requestEnd;
    std::optional<double> responseStart;
    std::optional<double> responseEnd;
    bool reusedConnection = false;
    int redirects = 0;
};

struct HttpResult {
    quint64 id = 0;
    // The final response's status; 0 when no HTTP response came back.
    int status = 0;
    // The final address after redirects; the request's own without them.
    QString url;
    // The final response's fields only (no 1xx, no redirect hops); a repeated
    // name is one field, its values joined by ", ", spelled as first seen.
    HttpHeaders headers;
    // Empty when the body was streamed.
    QByteArray body;
    HttpError error = HttpError::none;
    // A message for the user in the interface language; empty on success.
    QString errorText;
    // Absent when the request never reached the network.
    std::optional<HttpMetrics> metrics;
    // From send() to the end, in milliseconds.
    double ms = 0;

    bool ok() const { return error == HttpError::none; }
};

struct HttpHandlers {
    // Streaming only: the final response's status and headers (in a result
    // without body), once, before the first chunk.
    std::function<void(const HttpResult&)> response;
    // When set, the body arrives here in chunks, batched per event-loop turn,
    // and is not kept.
    std::function<void(const QByteArray&)> data;
    // Once per request, also when it fails or is cancelled.
    std::function<void(const HttpResult&)> finished;
};

// The one HTTP client of the program, over libcurl. Every curl call runs on
// one worker thread with one multi handle, so transfers never wait on each
// other or on the interface; results come back on the thread the engine lives
// on (the main thread), never synchronously inside send().
class HttpEngine : public QObject {
    Q_OBJECT
public:
    explicit HttpEngine(QObject* parent = nullptr);
    ~HttpEngine() override;

    // The process-wide engine, owned by the application object.
    static HttpEngine& shared();

    // Starts a request and returns its id. Nothing is delivered once
    // `context` is gone (the request is then cancelled).
    quint64 send(HttpRequest request, QObject* context, HttpHandlers handlers);
    quint64 send(HttpRequest request, QObject* context, std::function<void(const HttpResult&)> finished);
    // The request for a coroutine: `co_await engine.request(r)` gives its result.
    Callback<HttpResult> request(HttpRequest request);

    // Ends a running request with a cancelled result; an unknown or finished
    // id is ignored.
    void cancel(quint64 id);

    std::shared_ptr<HttpCookieJar> makeCookieJar();

    // "MirelTo/<version>", sent when a request names no User-Agent.
    static QByteArray userAgent();
    // The message for an error, in the interface language.
    // `detail` carries libcurl's own words for an error without a message of ours.
    static QString errorText(HttpError error, qint64 maxBodyBytes = 0, const QString& detail = {});
    // An RFC 9110 token (methods and header names are tokens).
    static bool isToken(QByteArrayView text);
    // A header value that cannot end its line early: no CR, LF or NUL.
    static bool isFieldValue(QStringView text);
    // Whether libcurl resolves names without blocking its thread.
    static bool asynchronousNameLookup();

    // Requests started and not yet delivered.
    size_t pending() const { return entries_.size(); }
    // The most bytes the buffer of one body kept whole (not streamed) has
    // held while its response arrived, over every request of this engine.
    qint64 mostBodyBytesHeld() const;

    class Core;

private:
    struct Entry {
        QPointer<QObject> context;
        bool hasContext = false;
        HttpHandlers handlers;
        std::shared_ptr<detail::HttpStream> stream;
        bool headDelivered = false;
        qint64 maxBodyBytes = 0;
        QMetaObject::Connection watch;
        bool alive() const { return !hasContext || context; }
    };
    friend class Core;
    void deliverHead(HttpResult head);
    void deliverData(quint64 id);
    void deliverDone(HttpResult result, const QString& detail);

    std::shared_ptr<Core> core_;
    std::unordered_map<quint64, Entry> entries_;
    quint64 nextId_ = 0;
};

} // namespace mirelto
