#include "support/HttpFetch.h"

#include <gtest/gtest.h>

#include <QTest>

#include <optional>

namespace mirelto::test {

HttpResult fetch(HttpEngine& engine, HttpRequest request, int waitMs)
{
    std::optional<HttpResult> result;
    QObject context;
    engine.send(std::move(request), &context, [&](const HttpResult& r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, waitMs))
        ADD_FAILURE() << "the request did not finish within " << waitMs << " ms";
    return result.value_or(HttpResult {});
}

HttpRequest get(const QString& url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

} // namespace mirelto::test
