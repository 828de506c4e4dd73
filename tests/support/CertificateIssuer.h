#pragma once

#include "platform/Base64.h"
#include "platform/Defaults.h"
#include "store/JSONValue.h"
#include "support/HttpTestServer.h"

#include <QDateTime>
#include <QString>
#include <QTest>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace mirelto::test {

// A certificate text as the issuer writes one: base64url claims without
// padding, ".", an opaque signature.
inline QString certificate(const QString& pk, qint64 expiresMs, const QString& typ = QStringLiteral("mxcert"))
{
    const JSONValue claims = JSONValue::object({{"typ", typ}, {"pk", pk}, {"exp", double(expiresMs)}});
    return QString::fromLatin1(Base64::encodeUrl(claims.toCompactJson())) + QStringLiteral(".c2lnbmF0dXJl");
}

inline qint64 daysFromNow(double days)
{
    return QDateTime::currentMSecsSinceEpoch() + qint64(days * 86'400'000.0);
}

// The connection-certificate issuer of the product's service on loopback.
// By default it issues a 90-day certificate for the key in each request; a
// test may script the reply or hold requests until it lets them go. Points
// "service.api" of the standard store at itself.
class CertificateIssuer {
public:
    explicit CertificateIssuer(HttpTestServer::Tls tls = HttpTestServer::Tls::off) : server_(tls)
    {
        server_.setHandler([this](const ServerRequest& request) { return answer(request); });
    }
    ~CertificateIssuer()
    {
        release();
        // The handler uses this object's members; its threads end first.
        server_.stop();
    }

    bool start()
    {
        if (!server_.start())
            return false;
        Defaults::standard().setString(QStringLiteral("service.api"), server_.url(QString()));
        return true;
    }

    // Replaces the default answer; runs on the server's connection thread.
    void script(std::function<ServerReply(const ServerRequest&)> reply)
    {
        std::lock_guard guard(mutex_);
        script_ = std::move(reply);
    }
    // Requests wait unanswered until release().
    void hold()
    {
        std::lock_guard guard(mutex_);
        held_ = true;
    }
    void release()
    {
        {
            std::lock_guard guard(mutex_);
            held_ = false;
        }
        wake_.notify_all();
    }

    std::vector<ServerRequest> requests() const { return server_.requests(); }
    // Keeps the event loop turning while it waits.
    bool waitForRequests(size_t count) const
    {
        return QTest::qWaitFor([&] { return server_.requests().size() >= count; }, 20000);
    }
    HttpTestServer& server() { return server_; }

    // The certificate last issued by the default answer.
    QString issued() const
    {
        std::lock_guard guard(mutex_);
        return issued_;
    }

    static JSONValue body(const ServerRequest& request)
    {
        auto parsed = JSONValue::parseUtf8(request.body);
        return parsed.value ? *parsed.value : JSONValue();
    }

private:
    ServerReply answer(const ServerRequest& request)
    {
        std::unique_lock guard(mutex_);
        wake_.wait(guard, [this] { return !held_; });
        if (script_)
            return script_(request);
        issued_ = certificate(body(request).value(u"publicKey").toString(), daysFromNow(90));
        const JSONValue reply = JSONValue::object({{"cert", issued_}});
        return ServerReply::text(200, reply.toCompactJson(), "application/json");
    }

    HttpTestServer server_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::function<ServerReply(const ServerRequest&)> script_;
    QString issued_;
    bool held_ = false;
};

} // namespace mirelto::test
