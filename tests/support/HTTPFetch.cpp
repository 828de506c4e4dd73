/*
 * Sends a request through the engine and waits for its result in a local event loop, so tests can
 * read as straight-line code.
 */
#include "support/HTTPFetch.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace mirelto::test {

HTTPResult fetch(HTTPEngine& engine, HTTPEngineRequest request, int waitMs)
{
    std::optional<HTTPResult> result;
    QEventLoop loop;
    engine.send(std::move(request), &loop, [&](const HTTPResult& r) {
        result = r;
        loop.quit();
    });
    // The loop is the timer's context, so a timer still pending when the result arrives is dropped
    // with it.
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (!result)
        ADD_FAILURE() << "the request did not finish within " << waitMs << " ms";
    return result.value_or(HTTPResult {});
}

HTTPEngineRequest get(const QString& url)
{
    HTTPEngineRequest request;
    request.url = url;
    return request;
}

} // namespace mirelto::test
