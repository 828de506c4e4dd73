/*
 * Turns the stored or default base address into request URLs and fills in JSON POST requests.
 * Overloads without a Defaults argument read the standard settings store. Checking an address with
 * isSecure and sending the request are left to the caller.
 */
#include "service/ServiceAPI.h"

#include "platform/Defaults.h"
#include "platform/HTTPEngine.h"

namespace mirelto::ServiceAPI {

QString settingKey()
{
    return QStringLiteral("service.api");
}

QString defaultBase()
{
    return QStringLiteral("https://api.mirelto.dev");
}

QString base(const Defaults& defaults)
{
    return defaults.string(settingKey()).value_or(defaultBase());
}

QString base()
{
    return base(Defaults::standard());
}

QUrl endpoint(const QString& path, const Defaults& defaults)
{
    // The default base ends without a slash, so a path brings its own. Strict mode leaves bad
    // characters uncorrected, and the result then collapses to an empty URL.
    const QUrl url(base(defaults) + path, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

QUrl endpoint(const QString& path)
{
    return endpoint(path, Defaults::standard());
}

bool isSecure(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString host = url.host();
    return url.scheme() == QLatin1String("http")
        && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"));
}

HTTPEngineRequest jsonPost(const QUrl& url, QByteArray body, double timeoutSeconds, qint64 maxReplyBytes)
{
    HTTPEngineRequest request;
    request.method = "POST";
    request.url = url.toString(QUrl::FullyEncoded);
    request.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    request.body = std::move(body);
    request.timeout = timeoutSeconds;
    request.totalTimeout = timeoutSeconds;
    request.maxBodyBytes = maxReplyBytes;
    return request;
}

} // namespace mirelto::ServiceAPI
