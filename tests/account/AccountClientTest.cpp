// The account client against a scripted account service on loopback: what
// each request carries, how replies are judged, and what the keyring and the
// settings keep.

#include "account/Account.h"
#include "localisation/L10n.h"
#include "platform/Base64.h"
#include "platform/Defaults.h"
#include "platform/KeychainStore.h"
#include "support/AccountService.h"
#include "support/AwaitTask.h"
#include "support/QtPrinters.h"
#include "support/Services.h"
#include "support/TestMain.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Spelled out: a namespace-scope copy of the store's constant could be made before it.
const QString service = QStringLiteral("com.tolvaresk.mirelto-rn.identity");
// The prefix matters: adopt() refuses a token that starts with abc_ or with MXS_, as the test of
// improper tokens below shows.
const QString token = QStringLiteral("mxs_4f2a9c1e");

// A complete record. The start test below shows that one with only an id and an email does not
// decode as a cached user.
JSONValue userRecord(const char* email = "ada@example.com", bool twoFactor = false)
{
    return JSONValue::object({{"id", 7}, {"email", email}, {"name", "Ada"}, {"twoFactor", twoFactor}});
}

// Gives each test a scripted service and a handle on the in-memory keyring. Accounts made within
// one test use the same keyring and settings, so destroying one and making another plays a restart
// of the application.
class AccountClient : public ::testing::Test {
protected:
    // The language is fixed because the tests compare message texts. If the backend is not the
    // in-memory one, the cast gives null and the fatal assertion keeps the test body from running.
    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        keyring = std::dynamic_pointer_cast<MemoryKeychain>(KeychainStore::backend());
        ASSERT_TRUE(keyring) << "tests run on the in-memory keyring";
        ASSERT_TRUE(fake.start()) << fake.server().error().toStdString();
    }

    // The keyring is read asynchronously, and a test that asked for the device id or the keys too
    // early would not find them. EXPECT is used because a fatal assertion cannot stand in a
    // function that returns a value.
    std::unique_ptr<Account> make()
    {
        auto account = std::make_unique<Account>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return account->loaded(); }, 10000)) << "the keyring read ends";
        return account;
    }

    // The /me reply that lists this computer's key as registered.
    JSONValue meListing(const Account& account, JSONValue user = userRecord())
    {
        // The listed keys are the account's own, so a refresh finds this computer registered and
        // goes on to the sessions without another PUT.
        return JSONValue::object(
            {{"user", user},
             {"keys", JSONValue::array({JSONValue::object({{"id", 5},
                                                           {"deviceId", account.deviceID()},
                                                           {"name", "Desk"},
                                                           {"encKey", account.encPublicKey()},
                                                           {"signKey", account.signPublicKey()},
                                                           {"lastSeenAt", 1700000000000.0}})})}});
    }

    // Signs in through a scripted adoption.
    void signIn(Account& account)
    {
        // Replies are handed out in the order they are queued, and this is the order in which an
        // adoption asks: key registration, /me, sessions. Two requests for shares follow, with no
        // reply scripted here, so each sign-in adds five requests to the log.
        fake.queue(okReply(JSONValue::object({{"key", JSONValue::object({{"id", 5}})}})));
        fake.queue(okReply(meListing(account)));
        fake.queue(okReply(JSONValue::object({{"sessions", JSONValue::array()}})));
        const auto done = awaitTask(account.adopt(JSONValue::object({{"token", token}, {"user", userRecord()}})));
        ASSERT_TRUE(done.ended && !done.error) << account.error().toStdString();
        ASSERT_TRUE(account.signedIn());
    }

    // Searches the keyring anew on each call, so it can be polled inside qWaitFor while a write or
    // a removal is still on its way.
    std::map<QString, QString> keyringItems() const { return keyring->search(service).items; }

    // The very backend the accounts use, so a test can plant items before an account is made or
    // make the keyring fail.
    std::shared_ptr<MemoryKeychain> keyring;
    ServiceFake fake;
};

} // namespace

// Plays two runs. The inner scope ends the first account, and the second one must find the same
// keys in the keyring and register them with the same texts.
TEST_F(AccountClient, AdoptionRegistersTheKeyThenLoadsTheAccountAndARestartSendsTheSameKeys)
{
    QString deviceId, encKey, signKey;
    {
        auto account = make();
        deviceId = account->deviceID();
        encKey = account->encPublicKey();
        signKey = account->signPublicKey();
        EXPECT_EQ(deviceId.size(), 24);
        EXPECT_FALSE(deviceId.contains(u'+') || deviceId.contains(u'/') || deviceId.contains(u'='));
        // 32 raw bytes make 44 characters of Base64, padding included.
        EXPECT_EQ(encKey.size(), 44);
        EXPECT_EQ(signKey.size(), 44);
        // The keyring holds the private halves; the public ones follow from them.
        EXPECT_EQ(Base64::encode(Crypto::X25519PrivateKey::fromRaw(*Base64::decode(keyringItems()["account.enc"].toLatin1()))
                                     ->publicKey()),
                  encKey.toLatin1());
        EXPECT_EQ(keyringItems()["account.device"], deviceId);

        fake.queue(okReply(JSONValue::object({{"key", JSONValue::object({{"id", 5}})}})));
        fake.queue(okReply(meListing(*account)));
        // The sessions are deliberately uneven. The first has a time that is no number and reads
        // as the epoch, the second has no id and is dropped, and the third says "yes" where a
        // boolean belongs and counts as not current.
        fake.queue(okReply(JSONValue::object(
            {{"sessions", JSONValue::array({JSONValue::object({{"id", "s1"},
                                                               {"device", "Desk"},
                                                               {"platform", "linux"},
                                                               {"lastUsedAt", "yesterday"},
                                                               {"current", true}}),
                                             JSONValue::object({{"device", "no id"}}),
                                             JSONValue::object({{"id", "s2"}, {"current", "yes"}})})}})));
        // The unknown member "extra" must not disturb the adoption.
        const auto done =
            awaitTask(account->adopt(JSONValue::object({{"token", token}, {"user", userRecord()}, {"extra", 1}})));
        ASSERT_TRUE(done.ended && !done.error) << account->error().toStdString();

        const auto requests = fake.requests();
        // Requests are checked by position: the key has to be registered before /me is read, and
        // the two share lists come after the sessions.
        ASSERT_EQ(requests.size(), 5u);
        const JSONValue keysBody = JSONValue::object(
            {{"deviceId", deviceId}, {"name", Account::deviceName()}, {"encKey", encKey}, {"signKey", signKey}});
        expectRequest(requests[0], {"PUT", "/v1/account/me/keys", token, keysBody});
        expectRequest(requests[1], {"GET", "/v1/account/me", token, std::nullopt});
        expectRequest(requests[2], {"GET", "/v1/account/me/sessions", token, std::nullopt});
        expectRequest(requests[3], {"GET", "/v1/account/shares", token, std::nullopt});
        expectRequest(requests[4], {"GET", "/v1/account/shares/inbox", token, std::nullopt});
        EXPECT_NE(requests[0].connection, requests[1].connection) << "no connection is shared between requests";
        EXPECT_NE(requests[1].connection, requests[2].connection);

        EXPECT_EQ(account->token(), token);
        EXPECT_EQ(account->user(), (AccountUser{7, "ada@example.com", "Ada", false}));
        EXPECT_EQ(account->keyID(), 5);
        ASSERT_EQ(account->devices().size(), 1u);
        // The service sends milliseconds: 1700000000000 is 1700000000 seconds, or 22:13:20 UTC on
        // 14 November 2023.
        EXPECT_EQ(account->devices()[0].lastSeen, QDateTime::fromString("2023-11-14T22:13:20Z", Qt::ISODate));
        ASSERT_EQ(account->sessions().size(), 2u) << "a session without an id is dropped";
        EXPECT_EQ(account->sessions()[0],
                  (AccountSession{"s1", "Desk", "linux", QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), true}));
        EXPECT_FALSE(account->sessions()[1].current);
        EXPECT_TRUE(account->error().isEmpty());
        // token() has the new value at once, while the write to the keyring lands later and has to
        // be waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return keyringItems()["account.token"] == token; }, 5000));
        // The user record is cached in the settings, in the same form in which it arrived.
        const auto cached = JSONValue::parseUtf8(Defaults::standard().data("account.user").value_or(""));
        ASSERT_TRUE(cached.value);
        EXPECT_EQ(*cached.value, userRecord());

        // Signing out locally keeps the keys and the device id.
        account->forget();
        EXPECT_FALSE(account->signedIn());
        EXPECT_TRUE(account->devices().empty() && account->sessions().empty() && !account->keyID());
        EXPECT_FALSE(Defaults::standard().contains("account.user"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !keyringItems().count("account.token"); }, 5000));
        // What remains is account.enc, account.sign and account.device.
        EXPECT_EQ(keyringItems().size(), 3u);
    }

    // The next run reads the same keys and sends the same texts.
    auto again = make();
    EXPECT_FALSE(again->signedIn());
    EXPECT_EQ(again->deviceID(), deviceId);
    EXPECT_EQ(again->encPublicKey(), encKey);
    signIn(*again);
    const auto requests = fake.requests();
    // The service's log covers both runs, five requests each, so the second run's key registration
    // is at index 5.
    ASSERT_EQ(requests.size(), 10u);
    expectRequest(requests[5], {"PUT", "/v1/account/me/keys", token,
                                JSONValue::object({{"deviceId", deviceId},
                                                   {"name", Account::deviceName()},
                                                   {"encKey", encKey},
                                                   {"signKey", signKey}})});
}

// Sends one request per case and checks the error and whether the session survives. The code is
// the reply's own, or http_ and the status if it has none; the message falls back separately. So a
// 409 with only a message gives "http_409" with "Taken", and a 400 with only a code gives
// "bad_code" with "Server error 400".
TEST_F(AccountClient, RepliesCountAsSuccessOnlyWithA2xxAndOkTrue)
{
    auto account = make();
    signIn(*account);
    const size_t before = fake.requests().size();
    const auto keysBefore = keyringItems();

    // The order matters: the case that signs out has to stay last, because the ones before it
    // expect the token to be there still.
    const struct {
        const char* name;
        ServerReply reply;
        // Whether the call carries the token. The same 401 reply ends the session only when it
        // does, as the last two cases show.
        bool auth;
        const char* code; // empty: success
        const char* message;
        bool signsOut;
    } cases[] = {
        {"ok", okReply(JSONValue::object({{"n", 1}})), true, "", "", false},
        {"ok false with a code", jsonReply(200, JSONValue::object({{"ok", false}, {"error", "quota"}, {"message", "Too many links"}})), true, "quota", "Too many links", false},
        {"200 without ok", jsonReply(200, JSONValue::object({{"user", 1}})), true, "http_200", "Server error 200", false},
        {"ok as a string", jsonReply(200, JSONValue::object({{"ok", "true"}})), true, "http_200", "Server error 200", false},
        {"garbage", ServerReply::text(200, "ok: true"), true, "http_200", "Server error 200", false},
        {"a top-level array", ServerReply::text(200, "[{\"ok\":true}]", "application/json"), true, "http_200", "Server error 200", false},
        {"502 with HTML", ServerReply::text(502, "<html><body>Bad gateway</body></html>", "text/html"), true, "http_502", "Server error 502", false},
        {"a code without a message", jsonReply(400, JSONValue::object({{"error", "bad_code"}})), true, "bad_code", "Server error 400", false},
        {"a message without a code", jsonReply(409, JSONValue::object({{"message", "Taken"}})), true, "http_409", "Taken", false},
        {"a redirect is not followed", ServerReply::redirect(302, "https://elsewhere.invalid/v1/account/me"), true, "http_302", "Server error 302", false},
        {"401 with another code", jsonReply(401, JSONValue::object({{"error", "locked"}, {"message", "Locked"}})), true, "locked", "Locked", false},
        {"401 unauthorized without the token", jsonReply(401, JSONValue::object({{"error", "unauthorized"}, {"message", "Expired"}})), false, "unauthorized", "Expired", false},
        {"401 unauthorized", jsonReply(401, JSONValue::object({{"error", "unauthorized"}, {"message", "Expired"}})), true, "unauthorized", "Expired", true},
    };
    size_t sent = before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.queue(c.reply);
        const auto done = awaitTask(account->call("POST", "/probe", JSONValue::object({{"n", 1}}), c.auth));
        ASSERT_TRUE(done.ended);
        // The count must rise by exactly one per case, so a request repeated after a failure would
        // be noticed.
        ASSERT_EQ(fake.requests().size(), ++sent);
        expectRequest(fake.requests().back(), {"POST", "/v1/account/probe", c.auth ? token : QString(),
                                               JSONValue::object({{"n", 1}})});
        // A successful call returns the reply's body, from which the members beside "ok" can be
        // read.
        if (!*c.code) {
            ASSERT_TRUE(done.value);
            EXPECT_EQ(done.value->value(u"n"), JSONValue(1));
        } else {
            const auto error = done.errorAs<AccountError>();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, c.code);
            EXPECT_EQ(error->message, c.message);
        }
        EXPECT_EQ(account->signedIn(), !c.signsOut);
    }
    // The expired session removed the token and the cached user, nothing else.
    EXPECT_TRUE(account->token().isEmpty());
    EXPECT_FALSE(Defaults::standard().contains("account.user"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !keyringItems().count("account.token"); }, 5000));
    auto keysAfter = keyringItems();
    // Putting the token back into the later copy allows the two maps to be compared whole, so that
    // any other item lost or changed would show.
    keysAfter["account.token"] = keysBefore.at("account.token");
    EXPECT_EQ(keysAfter, keysBefore);
}

// The path is appended to the address as it stands. A base ending in a slash therefore gives
// "//v1/account/me", and a base with a path keeps it in front: "/base/v1/account/me".
TEST_F(AccountClient, TheAddressIsJoinedAsTextAndPlainHttpGoesOnlyToLoopbackNames)
{
    auto account = make();
    QTcpServer lan;
    ASSERT_TRUE(lan.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0)) << "127.0.0.2 is loopback on Linux";
    const QString port = QString::number(fake.server().port());
    const QString insecure = QStringLiteral("The server address must use HTTPS.");
    const struct {
        QString base;
        QByteArray target; // empty: refused before sending
    } cases[] = {
        {"http://127.0.0.1:" + port, "/v1/account/me"},
        {"http://localhost:" + port, "/v1/account/me"},
        {"http://127.0.0.1:" + port + "/", "//v1/account/me"},
        {"http://127.0.0.1:" + port + "/base", "/base/v1/account/me"},
        {"http://127.0.0.2:" + QString::number(lan.serverPort()), {}},
        {"http://localhost.:" + port, {}},
        {"ftp://127.0.0.1:" + port, {}},
        {"not an address", {}},
        {"", {}},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        // Changed under a living account, so the address has to be read for each call and not just
        // once at the start.
        Defaults::standard().setString("service.api", c.base);
        // A refused case leaves its reply unused in the queue. That does no harm, because the
        // replies queued here are all the same and the accepted cases come first.
        fake.queue(okReply());
        const auto done = awaitTask(account->call("GET", "/me", std::nullopt, true));
        ASSERT_TRUE(done.ended);
        // A wrong scheme, an unknown host and a text that is no address end alike: with the code
        // "insecure" and nothing added to the service's log.
        if (c.target.isEmpty()) {
            const auto error = done.errorAs<AccountError>();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, "insecure");
            EXPECT_EQ(error->message, insecure);
            EXPECT_EQ(fake.requests().size(), sent);
        } else {
            EXPECT_TRUE(done.value) << (done.errorAs<AccountError>() ? done.errorAs<AccountError>()->code.toStdString() : "");
            ASSERT_EQ(fake.requests().size(), ++sent);
            EXPECT_EQ(fake.requests().back().target, c.target);
        }
    }
    // Gives a connection that was made by mistake time to arrive before its absence is checked.
    QTest::qWait(50);
    EXPECT_FALSE(lan.hasPendingConnections()) << "nothing went to the address outside the two names";
}

// Failures below the level of a reply reach the caller as TransportError, not AccountError. The
// keyring and the cached user are compared with their state from before the first failure.
TEST_F(AccountClient, TransportFailuresAreThrownOnAndChangeNothingStored)
{
    auto account = make();
    signIn(*account);
    const auto keysBefore = keyringItems();
    const auto userBefore = Defaults::standard().data("account.user");
    // Shortened only after the sign-in, so that the silent service fails soon while the sign-in
    // itself had the usual time.
    account->setTimeout(1);

    // This is 17825792 bytes, beyond 16 MB whether a megabyte is counted as 1000000 bytes or as
    // 1048576.
    ServerReply big = ServerReply::text(200, QByteArray(17 * 1024 * 1024, ' '), "application/json");
    ServerReply endless;
    endless.endless = true;
    ServerReply silent;
    silent.silent = true;
    ServerReply reset = okReply();
    // The header promises 100 bytes and 6 follow before the reset, so the reply has to count as
    // cut off and not as a short body.
    reset.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"ok\":";
    reset.after = ServerReply::After::reset;
    const struct {
        const char* name;
        ServerReply reply;
        HTTPError error;
        const char* message; // empty: not checked
    } cases[] = {
        {"17 MiB", big, HTTPError::tooLarge, "The response is larger than 16 MB."},
        {"endless", endless, HTTPError::tooLarge, "The response is larger than 16 MB."},
        {"never answers", silent, HTTPError::timedOut, ""},
        {"cut off", reset, HTTPError::connectionLost, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.queue(c.reply);
        const auto done = awaitTask(account->call("GET", "/me", std::nullopt, true));
        ASSERT_TRUE(done.ended);
        const auto error = done.errorAs<TransportError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->error, c.error) << error->message.toStdString();
        EXPECT_FALSE(error->message.isEmpty());
        // The wording of a timeout or a lost connection is left open; it only must not be empty.
        if (*c.message) {
            EXPECT_EQ(error->message, c.message);
        }
    }

    // A refresh that meets one shows it and keeps the session.
    fake.queue(silent);
    ASSERT_TRUE(awaitTask(account->refresh()).ended);
    EXPECT_FALSE(account->error().isEmpty());
    EXPECT_TRUE(account->signedIn());
    EXPECT_EQ(keyringItems(), keysBefore);
    EXPECT_EQ(Defaults::standard().data("account.user"), userBefore);
}

// Stands outside the fixture because its service speaks TLS. The account need not have finished
// loading, as the call is made without a token.
TEST(AccountTls, AServerWithAnUntrustedCertificateFailsTheRequest)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    ServiceFake fake(HTTPTestServer::Tls::on);
    ASSERT_TRUE(fake.start());
    Account account;
    const auto done = awaitTask(account.call("POST", "/login", JSONValue::object({{"password", "secret"}}), false));
    ASSERT_TRUE(done.ended);
    const auto error = done.errorAs<TransportError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, HTTPError::certificateUntrusted) << error->message.toStdString();
    // The empty log shows that the request, with the password in its body, never reached the
    // service.
    EXPECT_TRUE(fake.requests().empty());
}

// Starts from a signed-in account, then feeds one refresh a mix of good and broken records. Broken
// ones are to be dropped or read with defaults, without an error being reported.
TEST_F(AccountClient, RefreshReadsRecordsLenientlyAndRegistersAMissingKeyBeforeTheSessions)
{
    auto account = make();
    signIn(*account);
    const size_t before = fake.requests().size();
    QSignalSpy errors(account.get(), &Account::errorChanged);

    // Only ids 1 and 8 survive. The others have an id that is text or a fraction, lack a key, have
    // a number for a key, or are no record at all. Id 8 carries this computer's device id but
    // different keys, so it does not count as registered; its numeric name reads as empty.
    const JSONValue keys = JSONValue::array({
        JSONValue::object({{"id", 1}, {"encKey", "AAAA"}, {"signKey", "BBBB"}}),
        JSONValue::object({{"id", "2"}, {"encKey", "AAAA"}, {"signKey", "BBBB"}}),
        JSONValue::object({{"id", 3.5}, {"encKey", "AAAA"}, {"signKey", "BBBB"}}),
        JSONValue::object({{"id", 4}, {"encKey", "AAAA"}}),
        JSONValue::object({{"id", 6}, {"encKey", 1}, {"signKey", "BBBB"}}),
        JSONValue::object({{"id", 8}, {"deviceId", account->deviceID()}, {"encKey", "old"}, {"signKey", "x"},
                           {"name", 9}, {"lastSeenAt", "2024-01-01"}}),
        "not a record",
    });
    // The user record is renewed, and this computer's key is not listed.
    fake.queue(okReply(JSONValue::object({{"user", userRecord("ada@example.com", true)}, {"keys", keys}})));
    // The id is text, so keyID() ends up empty although the sign-in had set it to 5. The sessions
    // reply after it has text in place of a list, which reads as no sessions.
    fake.queue(okReply(JSONValue::object({{"key", JSONValue::object({{"id", "nine"}})}})));
    fake.queue(okReply(JSONValue::object({{"sessions", "none"}})));
    ASSERT_TRUE(awaitTask(account->refresh()).ended);

    const auto requests = fake.requests();
    // Five requests, as in an adoption, but here /me comes first: its list of keys decides whether
    // the PUT is needed.
    ASSERT_EQ(requests.size(), before + 5);
    EXPECT_EQ(requests[before].target, "/v1/account/me");
    EXPECT_EQ(requests[before + 1].method, "PUT");
    EXPECT_EQ(requests[before + 1].target, "/v1/account/me/keys");
    EXPECT_EQ(requests[before + 2].target, "/v1/account/me/sessions");
    ASSERT_EQ(account->devices().size(), 2u);
    EXPECT_EQ(account->devices()[0], (AccountDeviceKey{1, "", "", "AAAA", "BBBB", QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)}));
    EXPECT_EQ(account->devices()[1].id, 8);
    EXPECT_EQ(account->devices()[1].name, "");
    EXPECT_FALSE(account->keyID()) << "a key id that is not an integer is none";
    EXPECT_TRUE(account->sessions().empty());
    EXPECT_TRUE(account->user()->twoFactor);
    // The spy was set after the sign-in, so it covers just the refresh.
    EXPECT_EQ(errors.count(), 0);

    // A user record without an integer id changes nothing.
    for (const JSONValue& record : {JSONValue::object({{"id", "7"}, {"email", "x@y.z"}}),
                                    JSONValue::object({{"id", 7}}), JSONValue::object(), JSONValue("user")}) {
        // The second record does have an integer id but no email, and it too leaves the user as it
        // was.
        account->apply(&record);
        EXPECT_EQ(account->user()->email, "ada@example.com");
    }

    // No token, no request.
    account->forget();
    ASSERT_TRUE(awaitTask(account->refresh()).ended);
    // The count is the one from before forget(), so the refresh without a token sent nothing.
    EXPECT_EQ(fake.requests().size(), before + 5);
}

TEST_F(AccountClient, ASignInReplyWithoutAProperTokenChangesNothing)
{
    auto account = make();
    signIn(*account);
    const size_t before = fake.requests().size();
    // The tokens have a foreign prefix, the prefix in capitals, a number instead of text, or are
    // absent. Two of the replies bring another user, to show that the user is not taken over when
    // the token is refused.
    for (const JSONValue& reply : {JSONValue::object({{"token", "abc_123"}, {"user", userRecord("eve@example.com")}}),
                                   JSONValue::object({{"token", "MXS_123"}}), JSONValue::object({{"token", 12}}),
                                   JSONValue::object({{"user", userRecord("eve@example.com")}})}) {
        const auto done = awaitTask(account->adopt(reply));
        const auto error = done.errorAs<AccountError>();
        ASSERT_TRUE(error) << reply.toCompactJson().toStdString();
        EXPECT_EQ(error->code, "bad_response");
        EXPECT_EQ(error->message, "Bad response");
        EXPECT_EQ(account->token(), token);
        EXPECT_EQ(account->user()->email, "ada@example.com");
    }
    // The replies are refused before the key registration, which would be the first request.
    EXPECT_EQ(fake.requests().size(), before);

    // A failed key registration leaves the token and user in place and no refresh runs.
    fake.queue(jsonReply(400, JSONValue::object({{"error", "too_many_devices"}, {"message", "Remove a device"}})));
    // Token and user differ from those signed in before, so the checks below can tell that the new
    // ones were stored ahead of the failing request.
    const QString other = QStringLiteral("mxs_second");
    const auto done = awaitTask(account->adopt(JSONValue::object({{"token", other}, {"user", userRecord("bob@example.com")}})));
    ASSERT_TRUE(done.errorAs<AccountError>());
    EXPECT_EQ(done.errorAs<AccountError>()->code, "too_many_devices");
    EXPECT_EQ(account->token(), other);
    EXPECT_EQ(account->user()->email, "bob@example.com");
    // The one added request is the failed PUT; /me was not asked for.
    EXPECT_EQ(fake.requests().size(), before + 1);
}

// Overlaps a held request with an action that ends at once, and checks that busy() goes by the
// later of the two.
TEST_F(AccountClient, BusyLastsUntilTheLastOverlappingActionEnds)
{
    auto account = make();
    QSignalSpy busy(account.get(), &Account::busyChanged);
    // The service holds back its answers until release(), so the first action is certain to
    // outlast the second.
    fake.hold();
    // The account is passed as a parameter and not captured. A capture would live in the temporary
    // lambda, which is gone at the end of this statement, while the coroutine's parameters are
    // kept in its own frame.
    account->run([](Account& a) -> Task<void> { co_await a.call("GET", "/slow", std::nullopt, false); }(*account));
    // Set between the two starts, so that it is the second run() that has to clear it.
    account->setError("old");
    account->run([]() -> Task<void> { co_return; }());
    EXPECT_TRUE(account->busy());
    EXPECT_TRUE(account->error().isEmpty()) << "starting an action clears the last error";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.requests().size() == 1; }, 10000));
    // Lets the event loop finish the quick action, so the next check really sees only the slow one
    // running.
    QTest::qWait(30);
    EXPECT_TRUE(account->busy()) << "the quick action ended first";
    // Queued while the request is still held, so it becomes the answer to it. Its message must
    // then appear in error(), as run() has no caller to throw to.
    fake.queue(jsonReply(429, JSONValue::object({{"error", "rate_limited"}, {"message", "Slow down"}})));
    fake.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !account->busy(); }, 10000));
    EXPECT_EQ(account->error(), "Slow down");
    // One change to busy and one back; the action in the middle adds none.
    EXPECT_EQ(busy.count(), 2);
}

TEST_F(AccountClient, ALockedKeyringKeepsItsKeysAndRefusesTheSignIn)
{
    // Keys from an earlier run, then a keyring that cannot be read.
    const auto enc = Crypto::X25519PrivateKey::generate();
    const auto sign = Crypto::Ed25519PrivateKey::generate();
    // Private keys are stored as the Base64 of their raw bytes, under the names the account looks
    // for.
    keyring->put(service, "account.enc", Base64::encode(enc->rawPrivateKey()));
    keyring->put(service, "account.sign", Base64::encode(sign->rawPrivateKey()));
    keyring->put(service, "account.device", "device-from-before");
    // Set only after the items are in place. The count of writes taken next is the mark against
    // which the failed load and sign-in are measured.
    keyring->setFailure("The collection is locked");
    const int writes = keyring->writes();

    auto account = make();
    EXPECT_FALSE(account->keyringProblem().isEmpty());
    // The keyring is needed before anything else: the adoption fails with its own code, keeps no
    // token in memory and sends nothing.
    const auto done = awaitTask(account->adopt(JSONValue::object({{"token", token}, {"user", userRecord()}})));
    const auto error = done.errorAs<AccountError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "keyring");
    EXPECT_EQ(error->message, "The system keyring is unavailable. MirelTo keeps no session token or key in files, so "
                              "it cannot sign in until the keyring works.");
    EXPECT_FALSE(account->signedIn());
    EXPECT_TRUE(account->token().isEmpty());
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_EQ(keyring->writes(), writes) << "nothing was regenerated over the locked items";

    // Unlocked later: the next sign-in reads the keys that were there and sends them.
    keyring->setFailure({});
    // Four replies for registration, /me, a second registration and the sessions. The second
    // registration comes about because this /me reply lists no keys. With the two share lists that
    // makes the six requests counted below.
    fake.queue(okReply());
    fake.queue(okReply(JSONValue::object({{"user", userRecord()}})));
    fake.queue(okReply());
    fake.queue(okReply(JSONValue::object({{"sessions", JSONValue::array()}})));
    // The same account object is used, so a sign-in has to read the keyring again without a
    // restart.
    const auto again = awaitTask(account->adopt(JSONValue::object({{"token", token}, {"user", userRecord()}})));
    ASSERT_TRUE(again.ended && !again.error) << account->error().toStdString();
    EXPECT_TRUE(account->keyringProblem().isEmpty());
    ASSERT_EQ(fake.requests().size(), 6u);
    expectRequest(fake.requests()[0], {"PUT", "/v1/account/me/keys", token,
                                       JSONValue::object({{"deviceId", "device-from-before"},
                                                          {"name", Account::deviceName()},
                                                          {"encKey", QString::fromLatin1(Base64::encode(enc->publicKey()))},
                                                          {"signKey", QString::fromLatin1(Base64::encode(sign->publicKey()))}})});
    // The keyring still holds the earlier private key and not one generated in its place.
    EXPECT_EQ(keyring->raw(service, "account.enc"), Base64::encode(enc->rawPrivateKey()));
}

TEST_F(AccountClient, StoredKeysThatDoNotDecodeAreReplacedAndADeviceIdIsKeptAsItIs)
{
    // The two keys fail in different ways: the first is not Base64 at all, the second decodes
    // properly but to 5 bytes where 32 are needed. The device id has no required form, so any text
    // is kept.
    keyring->put(service, "account.enc", "not base64!");
    keyring->put(service, "account.sign", Base64::encode("short"));
    keyring->put(service, "account.device", "any text at all");
    auto account = make();
    EXPECT_TRUE(account->keyringProblem().isEmpty());
    EXPECT_EQ(account->deviceID(), "any text at all");
    const auto items = keyringItems();
    EXPECT_EQ(Base64::decode(items.at("account.enc").toLatin1())->size(), 32);
    EXPECT_EQ(Base64::decode(items.at("account.sign").toLatin1())->size(), 32);
    // The public key worked out from the stored private one must equal the one the account
    // reports. This shows that the replacement was saved and is not just held in memory.
    EXPECT_EQ(QString::fromLatin1(Base64::encode(
                  Crypto::Ed25519PrivateKey::fromRaw(*Base64::decode(items.at("account.sign").toLatin1()))->publicKey())),
              account->signPublicKey());
}

TEST_F(AccountClient, StartRefreshesOnlyWithATokenAndACachedUser)
{
    // Planted before any account exists, because an account reads the keyring when it is made.
    keyring->put(service, "account.token", token.toUtf8());
    // This record has neither name nor twoFactor and so does not decode, which leaves a token
    // without a user.
    Defaults::standard().setData("account.user", "{\"id\":7,\"email\":\"ada@example.com\"}");
    {
        auto account = make();
        EXPECT_FALSE(account->signedIn()) << "a cached user that does not decode is none";
        account->start();
        // That no request is sent can only be shown by giving one the time to arrive.
        QTest::qWait(100);
        EXPECT_TRUE(fake.requests().empty());
    }
    Defaults::standard().setData("account.user", userRecord().toCompactJson());
    // Made directly and not through make(), which would wait for the keyring and so miss the case
    // tested here.
    Account account;
    // Started before the keyring read ended: it waits for it.
    account.start();
    ASSERT_TRUE(fake.waitForRequests(1));
    EXPECT_TRUE(account.signedIn());
    expectRequest(fake.requests()[0], {"GET", "/v1/account/me", token, std::nullopt});
}

// Uses a private secret service instead of the in-memory keyring. The backend has to be set before
// the account is made, since the account starts reading it then.
TEST(AccountKeyring, AnExpiredSessionRemovesTheTokenFromTheKeyringAndKeepsTheKeys)
{
    PrivateSecretService secrets;
    ASSERT_TRUE(secrets.start()) << secrets.error().toStdString();
    KeychainStore::setBackend(secretServiceKeychain());
    L10n::setLanguageForTesting(QStringLiteral("en"));
    ServiceFake fake;
    ASSERT_TRUE(fake.start());
    // Reads the keyring from outside the account, by the service and account attributes of an
    // item. An item that is not there gives an empty value.
    const auto lookup = [&](const char* item) {
        bool ok = false;
        const QByteArray value = secrets.secretTool({"lookup", "service", service, "account", item}, &ok);
        return ok ? value : QByteArray();
    };

    Account account;
    ASSERT_TRUE(QTest::qWaitFor([&] { return account.loaded(); }, 10000));
    ASSERT_TRUE(account.keyringProblem().isEmpty()) << account.keyringProblem().toStdString();
    // The key registration succeeds and the /me request after it is answered with an expired
    // session. So the adoption itself ends without an error, yet leaves the account signed out.
    fake.queue(okReply(JSONValue::object({{"key", JSONValue::object({{"id", 5}})}})));
    fake.queue(jsonReply(401, JSONValue::object({{"error", "unauthorized"}, {"message", "Session expired"}})));
    const auto done = awaitTask(account.adopt(JSONValue::object({{"token", token}, {"user", userRecord()}})));
    ASSERT_TRUE(done.ended && !done.error) << "the refresh stays silent";
    EXPECT_TRUE(account.error().isEmpty());
    EXPECT_FALSE(account.signedIn());
    // After the 401 the refresh stops: neither sessions nor shares are asked for.
    EXPECT_EQ(fake.requests().size(), 2u);

    // The removal is asynchronous, so the item is looked up until it is gone. Device id and keys
    // must still be there afterwards.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lookup("account.token").isEmpty(); }, 10000));
    EXPECT_EQ(lookup("account.device"), account.deviceID().toUtf8());
    const QByteArray enc = lookup("account.enc");
    ASSERT_EQ(enc.size(), 44);
    EXPECT_EQ(Base64::encode(Crypto::X25519PrivateKey::fromRaw(*Base64::decode(enc))->publicKey()),
              account.encPublicKey().toLatin1());
    EXPECT_EQ(lookup("account.sign").size(), 44);
}

TEST(AccountKeyring, WithoutASecretServiceNothingIsSentAndNoFileHoldsASecret)
{
    // The test environment has no session bus, so libsecret cannot reach a keyring.
    KeychainStore::setBackend(secretServiceKeychain());
    L10n::setLanguageForTesting(QStringLiteral("en"));
    ServiceFake fake;
    ASSERT_TRUE(fake.start());
    const QString home = QString::fromUtf8(scratchHome());
    // Settings in a file of their own under the home directory, so that whatever the account saves
    // lands among the files searched below. They start without the service's address, which is
    // copied over from the standard ones.
    Defaults defaults(home + "/config/MirelTo/defaults.json");
    defaults.setString("service.api", Defaults::standard().string("service.api").value_or(""));

    Account account(defaults);
    ASSERT_TRUE(QTest::qWaitFor([&] { return account.loaded(); }, 20000));
    EXPECT_FALSE(account.keyringProblem().isEmpty());
    const auto done = awaitTask(account.adopt(JSONValue::object({{"token", token}, {"user", userRecord()}})));
    ASSERT_TRUE(done.errorAs<AccountError>());
    EXPECT_EQ(done.errorAs<AccountError>()->code, "keyring");
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_TRUE(account.encPublicKey().isEmpty()) << "no key was made up for the missing keyring";

    // Goes through subfolders and hidden files as well, so a secret saved in an unexpected place
    // would be found.
    QDirIterator files(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(token.toUtf8())) << file.fileName().toStdString();
        // The settings key itself is searched for, which shows that no user record was cached
        // after the refused sign-in either.
        EXPECT_FALSE(bytes.contains("account.user")) << file.fileName().toStdString();
    }
}

// A known code gets its Russian text even when the reply brings a message or none at all. Codes
// are matched by case, so BAD_CODE is unknown and shows the service's message. A reply without a
// code or message falls back to the status, as with 503.
TEST(AccountRussian, KnownCodesShowTheirRussianTextAndOthersTheServicesMessage)
{
    L10n::setLanguageForTesting(QStringLiteral("ru"));
    ServiceFake fake;
    ASSERT_TRUE(fake.start());
    Account account;
    const struct {
        ServerReply reply;
        const char* message;
    } cases[] = {
        {jsonReply(400, JSONValue::object({{"error", "bad_code"}, {"message", "Wrong code"}})), "Неверный код"},
        {jsonReply(400, JSONValue::object({{"error", "BAD_CODE"}, {"message", "Wrong code"}})), "Wrong code"},
        {jsonReply(400, JSONValue::object({{"error", "new_code"}, {"message", "Something new"}})), "Something new"},
        {jsonReply(401, JSONValue::object({{"error", "unauthorized"}})), "Сеанс истёк, войдите снова"},
        {ServerReply::text(503, "down"), "Ошибка сервера 503"},
    };
    for (const auto& c : cases) {
        fake.queue(c.reply);
        const auto done = awaitTask(account.call("POST", "/login", std::nullopt, false));
        ASSERT_TRUE(done.errorAs<AccountError>());
        EXPECT_EQ(done.errorAs<AccountError>()->message, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(account.device().value(u"locale"), JSONValue("ru"));
    // In every language but Russian the message stays.
    EXPECT_EQ(L10n::tr("en", "x", "y"), "x");
}

// Runs each text through deviceName() with a given host name, then checks the record built for the
// real computer.
TEST(AccountDevice, TheNameComesFromMachineInfoThenTheHostName)
{
    QTemporaryDir dir;
    // Truncating removes the previous case's text. The file is closed when the function returns,
    // so the text is on disk before deviceName() reads it.
    const auto write = [&](const QByteArray& text) {
        QFile file(dir.filePath("machine-info"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return file.fileName();
    };
    const struct {
        QByteArray file; // empty: no file
        QString host;
        QString name;
    } cases[] = {
        {"PRETTY_HOSTNAME=\"Ada's \\\"Desk\\\"\"\nCHASSIS=laptop\n", "ada-pc", "Ada's \"Desk\""},
        {"CHASSIS=desktop\nPRETTY_HOSTNAME='Büro 2'\n", "ada-pc", "Büro 2"},
        {"PRETTY_HOSTNAME=Plain\\ name", "ada-pc", "Plain name"},
        {"PRETTY_HOSTNAME=\"\"\n", "ada-pc", "ada-pc"},
        {"# PRETTY_HOSTNAME=Commented\n", "ada-pc", "ada-pc"},
        {{}, "ada-pc", "ada-pc"},
        {{}, "", "Linux"},
    };
    for (const auto& c : cases) {
        // "none" is never written to the folder, so this path stands for a missing file.
        const QString path = c.file.isEmpty() ? dir.filePath("none") : write(c.file);
        EXPECT_EQ(Account::deviceName(path, c.host), c.name) << c.file.toStdString();
    }
    Account account;
    const JSONValue device = account.device();
    EXPECT_EQ(device.value(u"platform"), JSONValue("linux"));
    EXPECT_EQ(device.size(), 4);
}
