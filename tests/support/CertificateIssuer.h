#pragma once

#include "platform/Base64.h"
#include "support/ServiceFake.h"

#include <QDateTime>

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

// The connection-certificate issuer of the product's service: unless a test
// scripts it otherwise, it issues a 90-day certificate for the key in each
// request.
class CertificateIssuer : public ServiceFake {
public:
    explicit CertificateIssuer(HTTPTestServer::Tls tls = HTTPTestServer::Tls::off) : ServiceFake(tls)
    {
        setDefault([this](const ServerRequest& request) {
            const QString cert = certificate(body(request).value(u"publicKey").toString(), daysFromNow(90));
            {
                std::lock_guard guard(issuedMutex_);
                issued_ = cert;
            }
            return ServerReply::text(200, JSONValue::object({{"cert", cert}}).toCompactJson(), "application/json");
        });
    }

    ~CertificateIssuer() override { shutdown(); }

    // The certificate last issued by the default answer.
    QString issued() const
    {
        std::lock_guard guard(issuedMutex_);
        return issued_;
    }

private:
    mutable std::mutex issuedMutex_;
    QString issued_;
};

} // namespace mirelto::test
