#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace mirelto::test {

// A certificate authority of the test's own and the server certificates it
// issues, as PEM files in a temporary folder. A client trusts the authority
// through SSL_CERT_FILE=caPath().
class TestCA {
public:
    struct Issued {
        QString cert;
        QString key;
    };

    TestCA();
    bool valid() const { return !caCert_.isEmpty(); }
    QString caPath() const { return caCert_; }
    QString folder() const { return dir_.path(); }

    // `altNames` as OpenSSL writes them: "IP:127.0.0.1", "DNS:localhost".
    // An expired certificate ended a day ago; a self-signed one is not
    // signed by this authority.
    Issued issue(const QString& name, const QStringList& altNames, bool expired = false, bool selfSigned = false);

    // The usual one: 127.0.0.1 and localhost.
    Issued loopback() { return issue(QStringLiteral("loopback"), {"IP:127.0.0.1", "DNS:localhost"}); }

private:
    QTemporaryDir dir_;
    QString caCert_;
    QString caKey_;
    int serial_ = 1;
};

// Points OpenSSL's default roots at the test CA for the life of the guard.
struct TrustCA {
    explicit TrustCA(const QString& ca) : before(qgetenv("SSL_CERT_FILE")), had(qEnvironmentVariableIsSet("SSL_CERT_FILE"))
    {
        qputenv("SSL_CERT_FILE", ca.toLocal8Bit());
    }
    ~TrustCA()
    {
        if (had)
            qputenv("SSL_CERT_FILE", before);
        else
            qunsetenv("SSL_CERT_FILE");
    }
    TrustCA(const TrustCA&) = delete;
    TrustCA& operator=(const TrustCA&) = delete;
    QByteArray before;
    bool had;
};

} // namespace mirelto::test
