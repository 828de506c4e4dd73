#pragma once

#include "api/ApiSessionDelegate.h"
#include "api/ApiTiming.h"
#include "platform/HttpEngine.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace mirelto {

// The API client's own store of requests, collections, environments and
// history. The capture store owns the one instance and uses nothing else of it.
class ApiClient : public QObject {
    Q_OBJECT
public:
    // The largest response body the client takes in.
    static constexpr qint64 maxResponseBytes = qint64(256) << 20;

    explicit ApiClient(QObject* parent = nullptr);

    ApiSessionDelegate& delegate() { return delegate_; }

    // Puts one request on the wire with the delegate's settings as they are
    // now, the response cap and the client's cookies (in memory for the run,
    // shared by all of its requests). The result comes on the main thread.
    quint64 startTask(HttpRequest request, std::function<void(const HttpResult&)> done);
    void cancelTask(quint64 task);

    // The engine to send through; the shared one unless a test sets another.
    void setEngine(HttpEngine* engine);

    // The phase durations of a request's last transaction; none without metrics.
    static std::optional<ApiTiming> timing(const std::optional<HttpMetrics>& metrics);

private:
    HttpEngine& engine();

    ApiSessionDelegate delegate_;
    HttpEngine* engine_ = nullptr;
    std::shared_ptr<HttpCookieJar> cookies_;
};

} // namespace mirelto
