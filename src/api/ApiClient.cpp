#include "api/ApiClient.h"

#include <algorithm>

namespace mirelto {

ApiClient::ApiClient(QObject* parent) : QObject(parent) {}

HttpEngine& ApiClient::engine()
{
    if (!engine_)
        engine_ = &HttpEngine::shared();
    return *engine_;
}

void ApiClient::setEngine(HttpEngine* engine)
{
    engine_ = engine;
    cookies_.reset();
}

quint64 ApiClient::startTask(HttpRequest request, std::function<void(const HttpResult&)> done)
{
    delegate_.configure(request);
    request.maxBodyBytes = maxResponseBytes;
    if (!cookies_)
        cookies_ = engine().makeCookieJar();
    request.cookies = cookies_;
    return engine().send(std::move(request), this, std::move(done));
}

void ApiClient::cancelTask(quint64 task) { engine().cancel(task); }

std::optional<ApiTiming> ApiClient::timing(const std::optional<HttpMetrics>& metrics)
{
    if (!metrics)
        return std::nullopt;
    const auto span = [](std::optional<double> a, std::optional<double> b) -> std::optional<double> {
        if (!a || !b)
            return std::nullopt;
        return std::max(0.0, *b - *a);
    };
    const HttpMetrics& m = *metrics;
    ApiTiming t;
    t.dns = span(m.domainLookupStart, m.domainLookupEnd);
    t.tls = span(m.secureConnectionStart, m.secureConnectionEnd);
    t.connect = span(m.connectStart, m.connectEnd);
    if (t.connect && t.tls)
        t.connect = std::max(0.0, *t.connect - *t.tls);
    t.send = span(m.requestStart, m.requestEnd);
    t.wait = span(m.requestEnd, m.responseStart);
    t.download = span(m.responseStart, m.responseEnd);
    return t;
}

} // namespace mirelto
