/*
 * Makes EC keys and X.509 certificates with OpenSSL and writes them as PEM files in the folder of
 * a TestCA. The constructor creates a self-signed authority and keeps only the paths of its two
 * files; issue() reads them back when the authority has to sign a server certificate. Both build
 * on makeCert(), which leaves issuer, extensions and signature to the caller, and the signature
 * comes last because it covers the rest. A failed step leaves the resulting paths empty.
 */
#include "support/TestCertificates.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace mirelto::test {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

Key newKey()
{
    return Key(EVP_EC_gen("P-256"));
}

// Parses `value` in OpenSSL's configuration syntax and appends the extension to `cert`. The
// context lets the parser look at both certificates: the `hash` key identifier is computed from
// the subject's public key, so that key must be set before.
bool addExtension(X509* cert, X509* issuer, int nid, const QString& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.toUtf8().constData());
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext() stores a copy, so ext is freed whether or not that succeeded.
    X509_EXTENSION_free(ext);
    return ok;
}

Cert makeCert(EVP_PKEY* key, const QString& name, int serial, long fromSeconds, long toSeconds)
{
    Cert cert(X509_new());
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), toSeconds);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(name.toUtf8().constData()), -1, -1, 0);
    return cert;
}

// A non-null `cert` selects the certificate; otherwise the key is written, without encryption.
bool writePem(const QString& path, X509* cert, EVP_PKEY* key)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!f)
        return false;
    const bool ok = cert ? PEM_write_X509(f, cert) == 1
                         : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return ok;
}

constexpr long day = 86400;

} // namespace

TestCA::TestCA()
{
    if (!dir_.isValid())
        return;
    Key key = newKey();
    Cert cert = makeCert(key.get(), QStringLiteral("MirelTo Test CA"), serial_++, -day, 30 * day);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
    if (!addExtension(cert.get(), cert.get(), NID_basic_constraints, QStringLiteral("critical,CA:TRUE"))
        || !addExtension(cert.get(), cert.get(), NID_key_usage, QStringLiteral("critical,keyCertSign,cRLSign"))
        || !addExtension(cert.get(), cert.get(), NID_subject_key_identifier, QStringLiteral("hash"))
        || X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        return;
    const QString certPath = dir_.filePath(QStringLiteral("ca.pem"));
    const QString keyPath = dir_.filePath(QStringLiteral("ca.key"));
    if (!writePem(certPath, cert.get(), nullptr) || !writePem(keyPath, nullptr, key.get()))
        return;
    QFile::setPermissions(certPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Set only once both files are written, so valid() stays false after each earlier return.
    caCert_ = certPath;
    caKey_ = keyPath;
}

// `name` becomes both the common name and the file name, so a repeated name replaces the earlier
// pair, and `ca` is taken by the authority's own files.
TestCA::Issued TestCA::issue(const QString& name, const QStringList& altNames, bool expired, bool selfSigned)
{
    Issued out;
    if (!valid())
        return out;
    Key key = newKey();
    // An expired certificate runs from three days ago to one day ago; the others began a day ago
    // and last 30 more days.
    Cert cert = makeCert(key.get(), name, serial_++, expired ? -3 * day : -day, expired ? -day : 30 * day);

    Key caKey;
    Cert caCert;
    if (!selfSigned) {
        FILE* f = std::fopen(QFile::encodeName(caKey_).constData(), "r");
        caKey.reset(f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr);
        if (f)
            std::fclose(f);
        f = std::fopen(QFile::encodeName(caCert_).constData(), "r");
        caCert.reset(f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr);
        if (f)
            std::fclose(f);
        if (!caKey || !caCert)
            return out;
    }
    X509* issuer = selfSigned ? cert.get() : caCert.get();
    EVP_PKEY* signer = selfSigned ? key.get() : caKey.get();
    // The issuer name must equal the signer's subject for a client to link the two; a self-signed
    // certificate names itself.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
    if (!addExtension(cert.get(), issuer, NID_basic_constraints, QStringLiteral("critical,CA:FALSE"))
        || !addExtension(cert.get(), issuer, NID_ext_key_usage, QStringLiteral("serverAuth"))
        || (!altNames.isEmpty() && !addExtension(cert.get(), issuer, NID_subject_alt_name, altNames.join(u',')))
        || X509_sign(cert.get(), signer, EVP_sha256()) == 0)
        return out;
    const QString base = dir_.filePath(name);
    if (!writePem(base + QStringLiteral(".pem"), cert.get(), nullptr)
        || !writePem(base + QStringLiteral(".key"), nullptr, key.get()))
        return out;
    out.cert = base + QStringLiteral(".pem");
    out.key = base + QStringLiteral(".key");
    return out;
}

} // namespace mirelto::test
