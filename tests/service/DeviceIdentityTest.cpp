/*
 * Drives DeviceIdentity against a test certificate server, from loading or creating its key,
 * through asking for a certificate and accepting or refusing the reply, to storing the result.
 * Construction begins a keyring read that ends later, so the tests wait for loaded() before
 * relying on the key or info(), and for busy() to turn false before judging a reply. A certificate
 * may reach the keyring after the request has ended, so such writes are polled for. The fixture
 * tests share an in-memory keyring; the IdentityKeyring tests install a private secret service as
 * the backend instead.
 */
#include "service/AppInfo.h"
#include "service/DeviceIdentity.h"
#include "localisation/L10n.h"
#include "platform/Base64.h"
#include "platform/Defaults.h"
#include "platform/KeychainStore.h"
#include "support/CertificateIssuer.h"
#include "support/Services.h"
#include "support/TestMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Compared word for word with error(), which is why the tests that use it set the language to
// English first.
const QString keyringText = QStringLiteral(
    "The system keyring is unavailable, so MirelTo uses a device key for this run only. Secure connections work "
    "until MirelTo quits.");

// Gives the same Base64 text that the request sends as publicKey and the certificate carries as
// pk, so the three can be compared as strings.
QString publicKeyOf(const DeviceIdentity& identity)
{
    return QString::fromLatin1(Base64::encode(identity.key.publicKey()));
}

// GoogleTest builds a new fixture object for each test, so each one starts with an issuer that has
// recorded no requests.
class Identity : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        // The cast gives null when another kind of backend is installed. The fatal assertion then
        // makes GoogleTest skip the test body, so nobody dereferences the empty pointer.
        keyring = std::dynamic_pointer_cast<MemoryKeychain>(KeychainStore::backend());
        ASSERT_TRUE(keyring) << "tests run on the in-memory keyring";
        ASSERT_TRUE(issuer.start()) << issuer.server().error().toStdString();
    }

    // The wait runs the event loop that the keyring read needs to finish. ASSERT macros cannot be
    // used in a function that returns a value, so a timeout is recorded and the test goes on.
    std::unique_ptr<DeviceIdentity> make()
    {
        auto identity = std::make_unique<DeviceIdentity>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return identity->loaded(); }, 10000)) << "the keyring read ends";
        return identity;
    }

    // A key in the keyring, and a certificate for it that runs out `days` after `now`.
    QString storeIdentity(double days, const QDateTime& now = QDateTime::currentDateTimeUtc())
    {
        // Call this before make(), because an identity reads the keyring while loading. Each call
        // replaces both items with a new pair that belongs together.
        const auto key = Crypto::Ed25519PrivateKey::generate();
        const QString pk = QString::fromLatin1(Base64::encode(key->publicKey()));
        keyring->put(service, "device.key", Base64::encode(key->rawPrivateKey()));
        // Days may be fractional or negative. The product needs 64 bits: 30 days are 2,592,000,000
        // ms, more than a signed 32-bit integer holds.
        const QString cert = certificate(pk, now.toMSecsSinceEpoch() + qint64(days * 86'400'000.0));
        keyring->put(service, "device.cert", cert.toUtf8());
        return cert;
    }

    // A failed assertion here returns from this helper only; the calling test continues with its
    // next line.
    void waitIdle(DeviceIdentity& identity)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !identity.busy(); }, 30000)) << "the request ends";
    }

    const QString service = KeychainStore::identityService;
    // The same object that KeychainStore uses, so what a test puts here is what the next identity
    // loads.
    std::shared_ptr<MemoryKeychain> keyring;
    CertificateIssuer issuer;
};

} // namespace

TEST(IdentityKeyring, FreshKeyringGetsAKeyAndOneCertificateThatSecretToolReadsAndARestartReuses)
{
    // Declared first so that it is destroyed last, after the identities and the issuer that work
    // with it.
    PrivateSecretService secrets;
    ASSERT_TRUE(secrets.start()) << secrets.error().toStdString();
    // The backend must be in place before an identity is constructed, since construction starts
    // the keyring read.
    KeychainStore::setBackend(secretServiceKeychain());
    L10n::setLanguageForTesting(QStringLiteral("en"));
    CertificateIssuer issuer;
    ASSERT_TRUE(issuer.start());
    // A failed lookup gives an empty array, which can equal neither a stored key nor an issued
    // certificate, so polling on it simply goes on.
    const auto lookup = [&](const char* account) {
        bool ok = false;
        const QByteArray value = secrets.secretTool(
            {"lookup", "service", "com.tolvaresk.mirelto-rn.identity", "account", account}, &ok);
        return ok ? value : QByteArray();
    };

    QString publicKey;
    {
        // The inner scope destroys this identity before the second one is made, which stands in
        // for a restart of the program.
        DeviceIdentity identity;
        ASSERT_TRUE(QTest::qWaitFor([&] { return identity.loaded(); }, 10000));
        EXPECT_TRUE(identity.persistent());
        EXPECT_TRUE(identity.error().isEmpty()) << identity.error().toStdString();
        const QByteArray stored = lookup("device.key");
        // A raw key of 32 bytes takes eleven Base64 groups of four characters, padding included:
        // 44.
        ASSERT_EQ(stored.size(), 44) << stored.constData();
        EXPECT_EQ(Base64::decode(stored)->size(), 32);
        publicKey = publicKeyOf(identity);

        // No certificate is held yet, so start() has to ask for one.
        identity.start();
        ASSERT_TRUE(issuer.waitForRequests(1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return identity.info().has_value(); }, 20000)) << identity.error().toStdString();
        const ServerRequest request = issuer.requests().front();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1/connect/cert");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_FALSE(request.hasHeader("Authorization"));
        EXPECT_FALSE(request.hasHeader("Cookie"));
        const JSONValue body = CertificateIssuer::body(request);
        // The whole object is compared, so an additional field in the request would fail the test
        // as well as a missing one.
        EXPECT_EQ(body, JSONValue::object({{"publicKey", publicKey},
                                           {"machineId", AppInfo::machineID()},
                                           {"platform", "linux"},
                                           {"appVersion", AppInfo::appVersion()}}));
        EXPECT_EQ(Base64::encode(Crypto::Ed25519PrivateKey::fromRaw(*Base64::decode(stored))->publicKey()),
                  body.value(u"publicKey").toString().toLatin1())
            << "the request names the key that the keyring holds";

        const QString issued = issuer.issued();
        EXPECT_EQ(identity.info()->pk, publicKey);
        {
            // The stored text is read under the identity's lock. The braces release it before the
            // polling below, which runs the event loop.
            std::lock_guard guard(identity.lock);
            EXPECT_EQ(identity.stored, issued);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return lookup("device.cert") == issued.toUtf8(); }, 10000))
            << "the certificate is stored byte for byte";
        EXPECT_TRUE(identity.error().isEmpty());
    }

    // The next run reads both back and, with 90 days left, asks for nothing.
    DeviceIdentity again;
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.loaded(); }, 10000));
    EXPECT_EQ(publicKeyOf(again), publicKey);
    ASSERT_TRUE(again.info());
    again.start();
    // start() decides at once whether to ask, so busy() can be checked without waiting.
    EXPECT_FALSE(again.busy());
    {
        std::lock_guard guard(again.lock);
        EXPECT_EQ(again.stored, issuer.issued());
    }
    // The one request is that of the first run; the issuer has been counting since before it.
    EXPECT_EQ(issuer.requests().size(), 1u);
}

TEST_F(Identity, StartAsksWithinThirtyDaysAndTheSixHourCheckRepeatsTheTest)
{
    // Taken once and used for both the certificates and the clock, so time passing during the test
    // cannot move the thirty-day boundary.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Exactly 30 days left is already inside the limit, while 30.0001 days, 8.64 seconds more, is
    // still outside.
    const struct {
        double days;
        bool asks;
    } cases[] = {{31, false}, {30.0001, false}, {30, true}, {1, true}, {-5, true}};
    size_t expected = 0;
    for (const auto& c : cases) {
        storeIdentity(c.days, now);
        auto identity = make();
        // Holds for the row with -5 days too: an expired certificate is loaded and kept, and its
        // age matters only when start() decides whether to ask.
        ASSERT_TRUE(identity->info());
        // The clock has to be replaced before start(), which makes the first comparison.
        identity->setClock([now] { return now; });
        identity->start();
        EXPECT_EQ(identity->busy(), c.asks) << c.days << " days left";
        identity->start();
        EXPECT_EQ(identity->findChildren<QTimer*>().size(), 1u) << "a second start adds no timer";
        if (c.asks) {
            // The issuer counts over all rows, so the wait is for the running total: 1, 2 and 3
            // for the rows that ask.
            ASSERT_TRUE(issuer.waitForRequests(++expected));
            waitIdle(*identity);
            // The new certificate is written before the next case stores its own.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return keyring->raw(service, "device.cert") == issuer.issued().toUtf8(); }, 10000));
        }
    }
    EXPECT_EQ(issuer.requests().size(), expected);

    // 31 days left at start; a day later the repeated test asks, and the new
    // 90-day certificate stops the asking.
    storeIdentity(31, now);
    auto identity = make();
    // Captured by reference, unlike the fixed clock above, so that the test can move time forward
    // while the timer runs.
    QDateTime clock = now;
    identity->setClock([&clock] { return clock; });
    // Twenty milliseconds take the place of the six hours and must be set before start() sets the
    // timer going.
    identity->setCheckInterval(std::chrono::milliseconds(20));
    identity->start();
    EXPECT_FALSE(identity->busy());
    clock = now.addDays(1);
    ASSERT_TRUE(issuer.waitForRequests(++expected)) << "the tick asked";
    // The old certificate ends 31 days after now and the new one about 90, so a limit of 60 days
    // tells them apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return identity->info()->pk == publicKeyOf(*identity) && !identity->busy()
                                         && identity->info()->expires > now.addDays(60); }, 20000));
    QTest::qWait(200);
    EXPECT_EQ(issuer.requests().size(), expected) << "ten more ticks, no more requests";
}

TEST_F(Identity, RepliesWithoutAUsableCertificateLeaveTheHeldOneAndTheKeyringUntouched)
{
    // Ten days left would make start() ask, but this test never calls it; each request below comes
    // from an explicit fetch().
    const QString held = storeIdentity(10);
    auto identity = make();
    const auto heldInfo = identity->info();
    ASSERT_TRUE(heldInfo);
    const auto keyBefore = keyring->raw(service, "device.key");
    // Comparing contents would miss a rewrite with the same bytes; the write count shows it.
    const int writesBefore = keyring->writes();
    const QString mine = publicKeyOf(*identity);
    const QString other = QString::fromLatin1(Base64::encode(Crypto::Ed25519PrivateKey::generate()->publicKey()));
    const QString fallback = QStringLiteral("The connection certificate could not be obtained.");
    const auto json = [](const JSONValue& v) { return ServerReply::text(200, v.toCompactJson(), "application/json"); };
    // These claims have one field of the wrong type each; the second names the right key, so only
    // its exp can be the reason for refusal.
    const QByteArray pkNumber = Base64::encodeUrl(R"({"typ":"mxcert","pk":7,"exp":1})");
    const QByteArray expText = Base64::encodeUrl(R"({"typ":"mxcert","pk":")" + mine.toLatin1() + R"(","exp":"9"})");

    // A reply's message becomes the error when it is a string; otherwise the fallback text is
    // used, as in the row where message is the number 5.
    const struct {
        const char* name;
        ServerReply reply;
        QString error; // empty: any clear text
    } cases[] = {
        {"garbage", ServerReply::text(200, "<html>oops</html>"), fallback},
        {"not an object", json(JSONValue::array({JSONValue::object({{"cert", held}})})), fallback},
        {"another key", json(JSONValue::object({{"cert", certificate(other, daysFromNow(90))}})), fallback},
        {"another key with a reason",
         json(JSONValue::object({{"cert", certificate(other, daysFromNow(90))}, {"message", "Key unknown"}})),
         "Key unknown"},
        {"pk a number", json(JSONValue::object({{"cert", QString::fromLatin1(pkNumber + ".s")}})), fallback},
        {"exp a text", json(JSONValue::object({{"cert", QString::fromLatin1(expText + ".s")}})), fallback},
        {"cert not a text", json(JSONValue::object({{"cert", 5}, {"message", 5}})), fallback},
        {"refused", ServerReply::text(429, R"({"message":"Slow down"})", "application/json"), "Slow down"},
        // Read whole, it would say "Big"; cut off at 64 KiB it is no reply at all.
        {"50 MB", ServerReply::text(200, R"({"message":"Big","pad":")" + QByteArray(50 << 20, 'A') + R"("})"), fallback},
        {"cut off", [] { ServerReply r; r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"ce"; r.after = ServerReply::After::close; return r; }(), {}},
    };
    for (const auto& c : cases) {
        issuer.setDefault([reply = c.reply](const ServerRequest&) { return reply; });
        identity->fetch();
        // Guards the wait: if no request had started, waitIdle would return at once and the checks
        // below would see the result of the previous row.
        ASSERT_TRUE(identity->busy()) << c.name;
        waitIdle(*identity);
        if (c.error.isEmpty())
            EXPECT_FALSE(identity->error().isEmpty()) << c.name;
        else
            EXPECT_EQ(identity->error(), c.error) << c.name;
        EXPECT_EQ(identity->info(), heldInfo) << c.name;
        std::lock_guard guard(identity->lock);
        EXPECT_EQ(identity->stored, held) << c.name;
    }
    // Gives a stray write time to land, so that the comparisons below would notice it.
    QTest::qWait(50);
    EXPECT_EQ(keyring->raw(service, "device.cert"), held.toUtf8());
    EXPECT_EQ(keyring->raw(service, "device.key"), keyBefore);
    EXPECT_EQ(keyring->writes(), writesBefore);

    // The status never decides: a 500 carrying a matching certificate is held.
    const QString renewed = certificate(mine, daysFromNow(90));
    issuer.setDefault([renewed](const ServerRequest&) {
        return ServerReply::text(500, JSONValue::object({{"cert", renewed}}).toCompactJson(), "application/json");
    });
    identity->fetch();
    waitIdle(*identity);
    EXPECT_TRUE(identity->error().isEmpty());
    EXPECT_EQ(identity->info()->pk, mine);
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyring->raw(service, "device.cert") == renewed.toUtf8(); }, 10000));
}

TEST_F(Identity, OnlyHttpsOrLocalHttpIsAskedAndATlsFailureIsReported)
{
    auto identity = make();
    // Plain http to a host that is not local is refused before any request, so the error is there
    // as soon as fetch() returns.
    Defaults::standard().setString("service.api", "http://192.168.1.20:8080");
    identity->fetch();
    EXPECT_FALSE(identity->busy());
    EXPECT_EQ(identity->error(), QStringLiteral("The server address must use HTTPS."));

    // Not an address at all: nothing happens, nothing is said.
    Defaults::standard().setString("service.api", "http://exa mple");
    // The first identity already shows an error, so a new one is needed to tell that nothing is
    // said.
    auto quiet = make();
    quiet->fetch();
    EXPECT_FALSE(quiet->busy());
    EXPECT_TRUE(quiet->error().isEmpty());

    // A self-signed service: the certificate check fails and nothing is held.
    CertificateIssuer tls(HTTPTestServer::Tls::on);
    // The unusable address set above must be replaced before the next fetch, and bringing up this
    // issuer is the only step here that can do it.
    ASSERT_TRUE(tls.start());
    identity->fetch();
    ASSERT_TRUE(identity->busy());
    waitIdle(*identity);
    EXPECT_FALSE(identity->error().isEmpty());
    // The message of the first fetch must have given way to the one about the failed connection.
    EXPECT_NE(identity->error(), QStringLiteral("The server address must use HTTPS."));
    EXPECT_FALSE(identity->info());
    EXPECT_TRUE(tls.requests().empty()) << "no request crossed a connection that failed its check";
    EXPECT_TRUE(issuer.requests().empty());
}

TEST_F(Identity, TwoFetchesSendOneRequest)
{
    auto identity = make();
    // Holding the reply back keeps the first request in flight, so the second fetch() surely meets
    // a busy identity.
    issuer.hold();
    identity->fetch();
    identity->fetch();
    EXPECT_TRUE(identity->busy());
    ASSERT_TRUE(issuer.waitForRequests(1));
    issuer.release();
    waitIdle(*identity);
    // This one is sent although a new certificate has just arrived: fetch() does not apply the
    // thirty-day test that start() does.
    identity->fetch();
    waitIdle(*identity);
    EXPECT_EQ(issuer.requests().size(), 2u) << "one each time none was in flight";
    EXPECT_TRUE(identity->info());
}

TEST_F(Identity, AKeyThatDoesNotDecodeIsReplacedAndAFailingKeyringIsNeverWritten)
{
    keyring->put(service, "device.key", "not a key");
    {
        auto identity = make();
        EXPECT_TRUE(identity->persistent());
        EXPECT_TRUE(identity->error().isEmpty());
        // Read without polling: the replacement key must already be in the keyring when loaded()
        // turns true.
        EXPECT_EQ(keyring->raw(service, "device.key"), Base64::encode(identity->key.get().rawPrivateKey()));
    }

    // Locked or unreachable: the stored key stays byte for byte, this run
    // uses its own key, and a certificate for it still works for the run.
    const QString held = storeIdentity(90);
    const auto keyBefore = keyring->raw(service, "device.key");
    const int writesBefore = keyring->writes();
    // Switched on after the stored values were recorded and before the identity is made, so its
    // very first read fails.
    keyring->setFailure("The collection is locked.");
    auto identity = make();
    EXPECT_FALSE(identity->persistent());
    EXPECT_EQ(identity->error(), keyringText);
    EXPECT_FALSE(identity->info()) << "the stored certificate belongs to the stored key";
    EXPECT_NE(Base64::encode(identity->key.get().rawPrivateKey()), *keyBefore);

    identity->start();
    ASSERT_TRUE(issuer.waitForRequests(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return identity->info().has_value(); }, 20000));
    EXPECT_EQ(CertificateIssuer::body(issuer.requests().front()).value(u"publicKey").toString(), publicKeyOf(*identity));
    // A successful request clears a request error but not this notice, because the key is still
    // lost when the run ends.
    EXPECT_EQ(identity->error(), keyringText) << "the key still holds for this run only";
    // Leaves time for a write that should not happen, before the keyring is compared.
    QTest::qWait(50);
    keyring->setFailure({});
    EXPECT_EQ(keyring->raw(service, "device.key"), keyBefore);
    EXPECT_EQ(keyring->raw(service, "device.cert"), held.toUtf8());
    EXPECT_EQ(keyring->writes(), writesBefore);
}

TEST(IdentityKeyring, ALockedSecretServiceKeepsTheStoredKeyAndSaysSo)
{
    PrivateSecretService secrets;
    ASSERT_TRUE(secrets.start()) << secrets.error().toStdString();
    KeychainStore::setBackend(secretServiceKeychain());
    L10n::setLanguageForTesting(QStringLiteral("en"));
    const QByteArray stored = Base64::encode(Crypto::Ed25519PrivateKey::generate()->rawPrivateKey());
    bool ok = false;
    // The item is planted from outside with the same service and account attributes that the
    // identity looks up, so an existing key is what it finds locked.
    secrets.secretTool({"store", "--label=key", "service", KeychainStore::identityService, "account", "device.key"},
                       &ok, stored);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(secrets.lock()) << secrets.error().toStdString();

    DeviceIdentity identity;
    ASSERT_TRUE(QTest::qWaitFor([&] { return identity.loaded(); }, 20000));
    EXPECT_FALSE(identity.persistent());
    EXPECT_EQ(identity.error(), keyringText);
    // A locked item must lead to a separate key for this run, neither the stored one nor a
    // replacement for it.
    EXPECT_NE(Base64::encode(identity.key.get().rawPrivateKey()), stored);

    // Unlocked again (a new session of the same keyring), the item is as it was.
    secrets.stop();
    ASSERT_TRUE(secrets.start()) << secrets.error().toStdString();
    // Asks the service itself instead of an identity, so the comparison is with what the keyring
    // really holds.
    EXPECT_EQ(secrets.secretTool({"lookup", "service", KeychainStore::identityService, "account", "device.key"}, &ok),
              stored);
    EXPECT_TRUE(ok);
}
