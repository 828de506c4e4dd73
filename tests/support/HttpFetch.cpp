/*
 * Turns one asynchronous engine request into a blocking call for tests by running a local event
 * loop until the reply or a timer ends it.
 */
#include "support/HttpFetch.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace mirelto::test {

HttpResult fetch(HttpEngine& engine, HttpRequest request, int waitMs)
{
    std::optional<HttpResult> result;
    QEventLoop loop;
    engine.send(std::move(request), &loop, [&](const HttpResult& r) {
        result = r;
        loop.quit();
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (!result)
        ADD_FAILURE() << "the request did not finish within " << waitMs << " ms";
    // After a timeout the caller gets a default-constructed result.
    return result.value_or(HttpResult {});
}

HttpRequest get(const QString& url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

} // namespace mirelto::test
