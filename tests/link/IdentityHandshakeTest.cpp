// The desktop's identity on the encrypted link: what the issuer gave is what
// an app is shown, signed with the key the issuer was told about.

#include "LinkPeer.h"

#include "service/DeviceIdentity.h"
#include "localisation/L10n.h"
#include "platform/Base64.h"
#include "platform/KeychainStore.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/CertificateIssuer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Starts the shared identity against the issuer, waits for its certificate
// and runs a secure handshake with the Python peer through the real store.
void handshakeWithIssuedCertificate()
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    CertificateIssuer issuer;
    ASSERT_TRUE(issuer.start());
    DeviceIdentity& identity = DeviceIdentity::shared();
    identity.start();
    ASSERT_TRUE(waitFor([&] { return identity.info().has_value(); }, 20000)) << identity.error().toStdString();
    ASSERT_EQ(issuer.requests().size(), 1u);
    const QString publicKey = CertificateIssuer::body(issuer.requests().front()).value(u"publicKey").toString();

    const quint16 port = freePort();
    std::unique_ptr<AppStore> owned = composeStore(port);
    AppStore& store = *owned;
    store.start();
    ASSERT_TRUE(waitFor([&] { return store.serverOK(); }));
    const QString told = QString::fromLatin1(Base64::decode(publicKey.toLatin1()).value_or(QByteArray()).toHex());
    // The peer checks that "cert" is exactly the issued text and that the
    // transcript signature verifies with the key the issuer was told.
    const PeerRun run = runPeer(port, {"secure", told, issuer.issued(), "plainafter"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_FALSE(run.event("secure").isNull()) << run.err.constData();
}

} // namespace

TEST(IdentityHandshake, TheIssuedCertificateIsPresentedAndTheTranscriptSignedWithTheRequestsKey)
{
    handshakeWithIssuedCertificate();
}

TEST(IdentityHandshake, WithTheKeyringUnavailableARunOnlyKeyStillCarriesTheHandshake)
{
    auto keyring = std::dynamic_pointer_cast<MemoryKeychain>(KeychainStore::backend());
    ASSERT_TRUE(keyring);
    keyring->setFailure("No Secret Service is running.");
    handshakeWithIssuedCertificate();
    EXPECT_FALSE(DeviceIdentity::shared().persistent());
    EXPECT_FALSE(DeviceIdentity::shared().error().isEmpty());
}

TEST(IdentityHandshake, ASecInitWithoutCertificateGetsNoReplyAndAsksOnce)
{
    CertificateIssuer issuer;
    ASSERT_TRUE(issuer.start());
    issuer.hold();
    const quint16 port = freePort();
    std::unique_ptr<AppStore> owned = composeStore(port);
    AppStore& store = *owned;
    store.start();
    ASSERT_TRUE(waitFor([&] { return store.serverOK(); }));

    const QString anyKey = QString(64, u'0');
    for (int i = 0; i < 2; ++i) {
        const PeerRun run = runPeer(port, {"secure", anyKey, QString(), "nocert"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_FALSE(run.event("no-reply").isNull()) << "the connection stays open and plain";
    }
    ASSERT_TRUE(issuer.waitForRequests(1));
    EXPECT_TRUE(DeviceIdentity::shared().busy());
    issuer.release();
    ASSERT_TRUE(waitFor([] { return DeviceIdentity::shared().info().has_value(); }, 20000));
    EXPECT_EQ(issuer.requests().size(), 1u) << "the second handshake came while the first request was out";
}
