// The share operations against the scripted account service, with exact
// request checks, and against the independent Python share peer: it opens
// what the app posted and builds shares that the app opens.

#include "account/Account.h"
#include "share/ShareTransfer.h"
#include "share/SecretScrubber.h"
#include "account/KeyFingerprint.h"
#include "share/ShareCrypto.h"
#include "localisation/L10n.h"
#include "platform/Base64.h"
#include "platform/Defaults.h"
#include "platform/KeychainStore.h"
#include "support/AccountService.h"
#include "support/AwaitTask.h"
#include "support/QtPrinters.h"
#include "support/SharePeer.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace mirelto;
using namespace mirelto::test;

namespace {

const QString token = QStringLiteral("mxs_session1");

QString b64(const QByteArray& bytes)
{
    return QString::fromLatin1(Base64::encode(bytes));
}

// The default signKey only has the length of an encoded 32-byte key; no test here checks a
// signature with it.
JSONValue keyRecord(qint64 id, const QString& encKey, const QString& signKey = QString(44, u'A'))
{
    return JSONValue::object({{"id", id}, {"deviceId", QStringLiteral("dev-%1").arg(id)}, {"name", "Box"},
                              {"encKey", encKey}, {"signKey", signKey}});
}

AccountDeviceKey deviceKey(qint64 id, const QString& encKey)
{
    // keyRecord() fills every field, so the result can be dereferenced. A bad encKey passes here:
    // the refusal of "not base64!" comes only when the share is sent.
    return *Account::deviceKey(keyRecord(id, encKey));
}

using PeerShare = SharePeer::Made;

class AccountShares : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        ASSERT_TRUE(fake.start()) << fake.server().error().toStdString();
        keyring = std::make_shared<MemoryKeychain>();
        // The keyring in memory has to be in place before the Account is made, since a new Account
        // starts loading by itself. A user left in the settings by an earlier test is removed for
        // the same reason.
        KeychainStore::setBackend(keyring);
        Defaults::standard().remove("account.user");
        account = std::make_unique<Account>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return account->loaded(); }, 10000));
        // Only the login reply is scripted. The fake answers the key registration that follows on
        // its own and gives this computer key id 5, which later tests expect as senderKeyId and as
        // the own entry among the recipients.
        fake.queue(AccountServiceFake::signedIn(token));
        account->login("ada@example.com", "pw");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !account->busy(); }, 30000));
        ASSERT_TRUE(account->signedIn()) << account->error().toStdString();
        ASSERT_EQ(account->keyID(), 5);
        ASSERT_EQ(account->devices().size(), 1u);
    }

    std::vector<ServerRequest> since(size_t from) const
    {
        const auto all = fake.requests();
        return std::vector<ServerRequest>(all.begin() + qsizetype(std::min(from, all.size())), all.end());
    }

    // What PUT /me/keys registered for this computer.
    JSONValue registered() const
    {
        // The first match wins, which is the registration from SetUp(), and without one the result
        // is an empty value.
        for (const ServerRequest& r : fake.requests())
            if (r.method == "PUT" && r.path() == "/v1/account/me/keys")
                return ServiceFake::body(r);
        return {};
    }

    PeerShare peerShare(const QByteArray& payload, const QString& kind, const std::vector<QString>& wrapTo)
    {
        return SharePeer::share(payload, kind, wrapTo);
    }

    Outcome<OpenedShare> openWith(const JSONValue& share, std::optional<QByteArray> key = std::nullopt,
                                  const QString& id = "AbCdEfGhIjKlMnOpQrStUv")
    {
        // The share is the next reply the fake gives. A successful open sends two more requests
        // before it ends, which get the fake's own answers, so replies queued for a later open do
        // not shift.
        fake.queue(okReply(JSONValue::object({{"share", share}})));
        return awaitTask(ShareTransfer::open(*account, id, std::move(key)));
    }

    AccountServiceFake fake;
    std::shared_ptr<MemoryKeychain> keyring;
    std::unique_ptr<Account> account;
};

QString codeOf(const std::exception_ptr& error)
{
    try {
        // The type behind an exception_ptr shows only when it is thrown again. A service error
        // then gives its own code, a failed transfer "transport" and the rest "other".
        std::rethrow_exception(error);
    } catch (const AccountError& e) {
        return e.code;
    } catch (const TransportError&) {
        return QStringLiteral("transport");
    } catch (...) {
    }
    return QStringLiteral("other");
}

template <typename T>
QString codeOf(const Outcome<T>& outcome)
{
    return outcome.error ? codeOf(outcome.error) : QStringLiteral("ok");
}

} // namespace

TEST_F(AccountShares, ListsAreReadLenientlyAndKeptWhenTheirRequestFails)
{
    // Faults of different depth: in s1 only single fields are bad, so maxViews 2.5 reads as none,
    // the missing expiry as time 0 and the null openedAt as not opened. The second share has no id
    // and is left out, and the number among the recipients of s2 empties that list but keeps the
    // share. Three sent, two read.
    const JSONValue sent = JSONValue::array({
        JSONValue::object({{"id", "s1"}, {"kind", "rules"}, {"mode", "people"}, {"createdAt", 1000}, {"views", 1},
                           {"maxViews", 2.5}, {"revoked", true},
                           {"recipients", JSONValue::array({JSONValue::object({{"email", "b@x.test"}, {"openedAt", 5}}),
                                                            JSONValue::object({{"openedAt", nullptr}})})}}),
        JSONValue::object({{"kind", "rules"}}),
        JSONValue::object({{"id", "s2"}, {"recipients", JSONValue::array({1})}, {"maxViews", 3}}),
    });
    // loadShares() asks for the sent list first and the inbox second, so the replies are queued in
    // that order.
    fake.queue(okReply(JSONValue::object({{"shares", sent}})));
    fake.queue(okReply(JSONValue::object({{"shares", JSONValue::array({JSONValue::object(
                                              {{"id", "i1"}, {"from", JSONValue::object({{"email", "ann@x.test"}})},
                                               {"openedAt", 7}, {"usedUp", true}})})}})));
    ASSERT_TRUE(awaitTask(account->loadShares()).ended);
    ASSERT_EQ(account->sent().size(), 2u);
    const SentShare& s1 = account->sent()[0];
    EXPECT_EQ(s1.id, u"s1");
    EXPECT_EQ(s1.created.toMSecsSinceEpoch(), 1000);
    EXPECT_EQ(s1.expires.toMSecsSinceEpoch(), 0);
    EXPECT_FALSE(s1.maxViews);
    EXPECT_TRUE(s1.revoked);
    ASSERT_EQ(s1.recipients.size(), 2u);
    EXPECT_EQ(s1.recipients[0].opened->toMSecsSinceEpoch(), 5);
    EXPECT_FALSE(s1.recipients[1].opened);
    EXPECT_TRUE(account->sent()[1].recipients.empty()) << "a non-object element empties the list";
    EXPECT_EQ(account->sent()[1].maxViews, 3);
    ASSERT_EQ(account->inbox().size(), 1u);
    EXPECT_EQ(account->inbox()[0].from, u"ann@x.test");
    EXPECT_TRUE(account->inbox()[0].usedUp);

    // The first list fails and stays; the second is replaced. A list with a
    // non-object element counts as empty.
    fake.queue(jsonReply(500, JSONValue::object({{"error", "boom"}})));
    fake.queue(okReply(JSONValue::object({{"shares", JSONValue::array({JSONValue::object({{"id", "i2"}}), 3})}})));
    const size_t before = fake.requests().size();
    ASSERT_TRUE(awaitTask(account->loadShares()).ended);
    EXPECT_EQ(account->sent().size(), 2u);
    EXPECT_TRUE(account->inbox().empty());
    EXPECT_TRUE(account->error().isEmpty());
    const auto requests = since(before);
    ASSERT_EQ(requests.size(), 2u);
    expectRequest(requests[0], {"GET", "/v1/account/shares", token, std::nullopt});
    expectRequest(requests[1], {"GET", "/v1/account/shares/inbox", token, std::nullopt});

    // Signed out: nothing is sent and nothing changes.
    account->forget();
    const size_t after = fake.requests().size();
    ASSERT_TRUE(awaitTask(account->loadShares()).ended);
    EXPECT_EQ(fake.requests().size(), after);
}

TEST_F(AccountShares, LookupEncodesTheAddressAndReadsTheReply)
{
    const size_t before = fake.requests().size();
    fake.queue(okReply(JSONValue::object({{"keys", JSONValue::array({keyRecord(9, b64(QByteArray(32, 'e'))),
                                                                     JSONValue::object({{"id", 10}})})}})));
    const auto found = awaitTask(account->lookup(QString::fromUtf8(" \u00a0ann+x@ex\u00e4mple.com/?&\t")));
    ASSERT_TRUE(found.value) << codeOf(found).toStdString();
    // The reply names no user, so the address comes back exactly as typed, while the request below
    // has lost the blanks at both ends.
    EXPECT_EQ(found.value->email, QString::fromUtf8(" \u00a0ann+x@ex\u00e4mple.com/?&\t"));
    EXPECT_EQ(found.value->name, u"");
    // The key with id 10 lacks its other fields and is left out, without harm to the first.
    ASSERT_EQ(found.value->keys.size(), 1u);
    EXPECT_EQ(found.value->keys[0].id, 9);
    const auto requests = since(before);
    ASSERT_EQ(requests.size(), 1u);
    // The letter ä becomes its two UTF-8 bytes %C3%A4. Escaping & and ? keeps the address one
    // query value, and + and @ stay as they are.
    expectRequest(requests[0], {"GET", "/v1/account/lookup?email=ann+x@ex%C3%A4mple.com%2F%3F%26", token, std::nullopt});
    EXPECT_EQ(Account::lookupQuery("a\nb"), u"a%0Ab");

    fake.queue(okReply(JSONValue::object({{"user", JSONValue::object({{"email", "ann@x.test"}, {"name", "Ann"}})},
                                          {"keys", JSONValue::array({1})}})));
    const auto named = awaitTask(account->lookup("ANN@x.test"));
    // With a user in the reply, the service's spelling of the address replaces the typed one.
    EXPECT_EQ(named.value->email, u"ann@x.test");
    EXPECT_EQ(named.value->name, u"Ann");
    EXPECT_TRUE(named.value->keys.empty());
}

TEST_F(AccountShares, LinkShareIsOpenedAndVerifiedByThePeer)
{
    NetRule rule = NetRule::make();
    rule.url = "/api/a";
    const ShareItem item = ShareItem::ofRules({rule});
    const size_t before = fake.requests().size();
    fake.queue(okReply(JSONValue::object({{"id", "AbCdEfGhIjKlMnOpQrStUv"}, {"expiresAt", 1766102400000.0}})));
    // A device is passed although a link is asked for. The body checked below has no recipients,
    // so the list is not used for a link; it has no maxViews either, because none was given.
    const auto sent = awaitTask(ShareTransfer::send(*account, item, {deviceKey(9, b64(QByteArray(32, 'e')))}, true, 604800,
                                               std::nullopt, true));
    ASSERT_TRUE(sent.value) << codeOf(sent).toStdString();
    ASSERT_TRUE(sent.value->link);
    EXPECT_EQ(sent.value->link->size(), 82);
    EXPECT_EQ(sent.value->expires.toMSecsSinceEpoch(), 1766102400000);
    const auto requests = since(before);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].target, "/v1/account/shares");
    EXPECT_EQ(requests[2].target, "/v1/account/shares/inbox");
    const JSONValue body = ServiceFake::body(requests[0]);
    // blob and signature are copied from the request itself, so this settles only the other fields
    // and that no further key, such as the share's own key, is posted. The peer checks the two
    // copied values below.
    expectRequest(requests[0], {"POST", "/v1/account/shares", token,
                                JSONValue::object({{"kind", "rules"}, {"mode", "link"}, {"blob", body.value(u"blob")},
                                                   {"signature", body.value(u"signature")}, {"senderKeyId", 5},
                                                   {"expiresIn", 604800}, {"requireLogin", true}})});

    const auto link = ShareCrypto::parseLink(*sent.value->link);
    ASSERT_TRUE(link && link->key);
    // The peer verifies with the signing key that was registered with the service and opens with
    // the key from the link, so both are shown to fit what was posted. Results come in the order
    // of the operations: py[0] for verify, py[1] for open.
    const std::vector<JSONValue> py = SharePeer::run({
        JSONValue::object({{"op", "verify"}, {"signKey", registered().value(u"signKey")}, {"blob", body.value(u"blob")},
                           {"kind", "rules"}, {"signature", body.value(u"signature")}}),
        JSONValue::object({{"op", "open"}, {"blob", body.value(u"blob")}, {"kind", "rules"}, {"key", b64(*link->key)}}),
    });
    EXPECT_TRUE(py[0].value(u"ok").toBool());
    const ShareItem back = ShareItem::decode(SharePeer::bytes(py[1], u"payload"), "rules");
    EXPECT_EQ(back.rules()->at(0).url, u"/api/a");
}

TEST_F(AccountShares, PeopleShareListsEachDeviceOnceAndThisDeviceLast)
{
    const auto recipient = *Crypto::X25519PrivateKey::generate();
    const QString recipientKey = b64(recipient.publicKey());
    const QString other = b64(Crypto::X25519PrivateKey::generate()->publicKey());
    const QString own = account->encPublicKey();
    const ApiRequest request = ApiRequest::make("R", "GET", "https://x.test/a");
    // This computer has key id 5. Left out by the caller, it is added at the end: 9, 11 gives 9,
    // 11, 5. Named by the caller, it keeps its place, and only the second 9 falls away: 5, 9, 9
    // gives 5, 9.
    const struct {
        const char* name;
        std::vector<AccountDeviceKey> given;
        std::vector<qint64> expected;
    } cases[] = {
        {"two devices", {deviceKey(9, recipientKey), deviceKey(11, other)}, {9, 11, 5}},
        {"a device twice, this one given first", {deviceKey(5, own), deviceKey(9, recipientKey), deviceKey(9, recipientKey)}, {5, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = fake.requests().size();
        fake.queue(okReply(JSONValue::object({{"id", "S1"}})));
        const auto sent = awaitTask(ShareTransfer::send(*account, ShareItem(request), c.given, false, 3600, 3, true));
        ASSERT_TRUE(sent.value) << codeOf(sent).toStdString();
        EXPECT_FALSE(sent.value->link);
        EXPECT_EQ(sent.value->expires.toMSecsSinceEpoch(), 0);
        const JSONValue body = ServiceFake::body(since(before)[0]);
        EXPECT_EQ(body.value(u"mode").toString(), u"people");
        EXPECT_EQ(body.value(u"maxViews"), JSONValue(3));
        std::vector<qint64> ids;
        for (const JSONValue& r : body.value(u"recipients").toArray())
            ids.push_back(qint64(r.value(u"keyId").toDouble()));
        EXPECT_EQ(ids, c.expected);
        // The recipient's device opens it with its own private key.
        const JSONValue entry = body.value(u"recipients").at(c.expected[0] == 9 ? 0 : 1);
        const std::vector<JSONValue> py = SharePeer::run({JSONValue::object(
            {{"op", "unwrap"}, {"wrapped", entry.value(u"wrapped")}, {"private", b64(recipient.rawPrivateKey())}})});
        const QByteArray key = SharePeer::bytes(py[0], u"key");
        ASSERT_EQ(key.size(), 32) << py[0].compact().toStdString();
        const QByteArray blob = *Base64::decode(body.value(u"blob").toString().toLatin1());
        // The blob is encrypted once, and an entry carries its key wrapped for one device. So the
        // unwrapped 32 bytes have to open the very blob that was posted.
        EXPECT_EQ(ShareItem::decode(ShareCrypto::open(blob, "api.request", key), "api.request").request()->url,
                  request.url);
    }
}

TEST_F(AccountShares, SendRefusalsPostNothingAndChangeNothing)
{
    NetRule rule = NetRule::make();
    ApiCollection big = ApiCollection::make("Big");
    ApiRequest heavy = ApiRequest::make("H", "POST", "https://x.test");
    // The body alone already fills maxPayloadBytes, so the JSON around it takes the payload over
    // the limit.
    heavy.body = QString(ShareItem::maxPayloadBytes, u'x');
    big.requests = {heavy};
    // Refused in turn by number of rules, number of requests, encoded size and a recipient's key.
    // No replies are queued, since the refusal has to come before the first request.
    const struct {
        const char* name;
        ShareItem item;
        std::vector<AccountDeviceKey> recipients;
        QString code;
    } cases[] = {
        {"501 rules", ShareItem::ofRules(std::vector<NetRule>(501, rule)), {}, "too_large"},
        {"2001 requests", ShareItem([] {
             ApiCollection c = ApiCollection::make("C");
             c.requests.assign(2001, ApiRequest::make());
             return c;
         }()), {}, "too_large"},
        {"past 4 MiB", ShareItem(big), {}, "too_large"},
        {"a recipient key that is not Base64", ShareItem::ofRules({rule}), {deviceKey(9, "not base64!")}, "bad_key"},
    };
    const auto sentBefore = account->sent();
    const auto inboxBefore = account->inbox();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = fake.requests().size();
        const auto sent = awaitTask(ShareTransfer::send(*account, c.item, c.recipients, false, 3600, std::nullopt, true));
        EXPECT_EQ(codeOf(sent), c.code);
        EXPECT_EQ(fake.requests().size(), before) << "nothing is posted";
    }
    EXPECT_EQ(account->sent(), sentBefore);
    EXPECT_EQ(account->inbox(), inboxBefore);

    // Without a key id the key is registered first; a failed registration posts nothing.
    account->forget();
    fake.queue(AccountServiceFake::signedIn(token));
    // The login reply comes first, so the 500 falls on the key registration after it and the
    // account ends up without a key id.
    fake.queue(jsonReply(500, JSONValue::object({{"error", "boom"}, {"message", "Down"}})));
    account->login("ada@example.com", "pw");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !account->busy(); }, 30000));
    ASSERT_FALSE(account->keyID());
    // send() tries the registration again and meets this second 500; its code boom is passed on as
    // the result, and the PUT stays the only request.
    fake.queue(jsonReply(500, JSONValue::object({{"error", "boom"}, {"message", "Down"}})));
    const size_t before = fake.requests().size();
    const auto sent = awaitTask(ShareTransfer::send(*account, ShareItem::ofRules({rule}), {}, true, 3600, std::nullopt, true));
    EXPECT_EQ(codeOf(sent), u"boom");
    const auto requests = since(before);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/v1/account/me/keys");
}

TEST_F(AccountShares, OpensWhatThePeerSentAndRefusesWhatWasChanged)
{
    const ApiRequest request = ApiRequest::make("R", "GET", "https://x.test/a");
    const QByteArray payload = ShareItem(request).payload();
    const QString own = registered().value(u"encKey").toString();
    ASSERT_FALSE(own.isEmpty());
    // The private half is discarded at once, so the entry wrapped to this key cannot be opened by
    // anyone in the test.
    const QString elsewhere = b64(Crypto::X25519PrivateKey::generate()->publicKey());

    // Two entries: the first is for another device, the second opens.
    PeerShare people = peerShare(payload, "api.request", {elsewhere, own});
    const size_t before = fake.requests().size();
    const auto opened = openWith(people.share, std::nullopt, "a/../b");
    ASSERT_TRUE(opened.value) << codeOf(opened).toStdString();
    EXPECT_EQ(opened.value->id, u"a/../b");
    EXPECT_EQ(opened.value->item.request()->url, request.url);
    // An opened item gets an id of its own, so adding it cannot clash with the item it was made
    // from.
    EXPECT_NE(opened.value->item.request()->id, request.id);
    EXPECT_EQ(opened.value->senderEmail, u"ann@example.com");
    EXPECT_EQ(opened.value->senderName, u"Ann");
    EXPECT_EQ(opened.value->senderDevice, u"Ann's laptop");
    const JSONValue sender = people.share.value(u"sender");
    // The fingerprint covers both public keys of the sender, the one for encryption and the one
    // for signing.
    EXPECT_EQ(opened.value->senderFingerprint,
              keyFingerprint(sender.value(u"encKey").toString(), sender.value(u"signKey").toString()));
    EXPECT_EQ(opened.value->views, 2);
    EXPECT_EQ(opened.value->maxViews, 5);
    const auto requests = since(before);
    ASSERT_EQ(requests.size(), 3u);
    // The slashes of "a/../b" become %2F, so the id stays one path segment and its dots cannot
    // lead to another path.
    expectRequest(requests[0], {"GET", "/v1/account/shares/a%2F..%2Fb", token, std::nullopt});

    // With the link's key the entries are not read.
    PeerShare link = peerShare(payload, "api.request", {});
    EXPECT_EQ(codeOf(openWith(link.share, link.key)), u"ok");
    // No entries and no key from a link leave nothing to try: no_key. A key of the right length
    // that is not the share's gets as far as decryption and fails there: bad_key.
    EXPECT_EQ(codeOf(openWith(link.share)), u"no_key");
    EXPECT_EQ(codeOf(openWith(link.share, QByteArray(32, 'w'))), u"bad_key");

    // Garbage entries are skipped, however many.
    JSONValue garbage = people.share;
    JSONArray entries;
    // Three faults take turns: text that is not Base64, 92 bytes that decode but do not unwrap,
    // and an object without wrapped. The real entries go in last, so the open has to get past all
    // 1000 and the entry for the other device. That it succeeds also shows that the signature does
    // not cover this list.
    for (int i = 0; i < 1000; ++i)
        entries.push_back(i % 3 == 0   ? JSONValue::object({{"wrapped", "%%%"}})
                          : i % 3 == 1 ? JSONValue::object({{"wrapped", b64(QByteArray(92, char(i)))}})
                                       : JSONValue::object({{"other", 1}}));
    for (const JSONValue& e : people.share.value(u"keys").toArray())
        entries.push_back(e);
    garbage.insert("keys", JSONValue(std::move(entries)));
    EXPECT_EQ(codeOf(openWith(garbage)), u"ok");

    // Sender without an encryption key still opens.
    JSONValue noEnc = people.share;
    JSONValue s = sender;
    s.remove(u"encKey");
    noEnc.insert("sender", s);
    const auto noEncOpened = openWith(noEnc);
    ASSERT_TRUE(noEncOpened.value);
    EXPECT_EQ(noEncOpened.value->senderFingerprint, keyFingerprint("", sender.value(u"signKey").toString()));

    // Each required field missing in turn.
    for (const char* field : {"kind", "blob", "signature", "sender"}) {
        JSONValue damaged = people.share;
        damaged.remove(QString::fromLatin1(field));
        EXPECT_EQ(codeOf(openWith(damaged)), u"bad_response") << field;
    }
    // Both senders lack signKey. Without encKey a share still opens, but without signKey its
    // signature cannot be checked, so the reply counts as malformed.
    for (const JSONValue& bad : {JSONValue::object(), JSONValue::object({{"email", "x"}})}) {
        JSONValue damaged = people.share;
        damaged.insert("sender", bad);
        EXPECT_EQ(codeOf(openWith(damaged)), u"bad_response");
    }
    JSONValue notBase64 = people.share;
    notBase64.insert("blob", "@@@@");
    EXPECT_EQ(codeOf(openWith(notBase64)), u"bad_response");
    fake.queue(okReply(JSONValue::object({{"other", 1}})));
    EXPECT_EQ(codeOf(awaitTask(ShareTransfer::open(*account, "x", std::nullopt))), u"bad_response");

    // Signature refusals, before anything is decrypted.
    auto withSender = [&](const JSONValue& signKey) {
        JSONValue damaged = people.share;
        JSONValue changed = sender;
        changed.insert("signKey", signKey);
        damaged.insert("sender", changed);
        return damaged;
    };
    EXPECT_EQ(codeOf(openWith(withSender("not base64"))), u"bad_signature");
    EXPECT_EQ(codeOf(openWith(withSender(b64(QByteArray(31, 'a'))))), u"bad_signature");
    JSONValue tampered = people.share;
    QByteArray blob = *Base64::decode(people.share.value(u"blob").toString().toLatin1());
    // One flipped bit would also make decryption fail with bad_key. Getting bad_signature instead
    // shows that the signature is checked first.
    blob[20] = char(blob[20] ^ 1);
    tampered.insert("blob", b64(blob));
    EXPECT_EQ(codeOf(openWith(tampered)), u"bad_signature");
    JSONValue otherKind = people.share;
    // The blob is untouched here: the signature also covers the kind, so a share cannot be passed
    // off as another type.
    otherKind.insert("kind", "api.collection");
    EXPECT_EQ(codeOf(openWith(otherKind)), u"bad_signature");
    // A signature over other bytes.
    const PeerShare second = peerShare(payload + " ", "api.request", {own});
    JSONValue lifted = people.share;
    lifted.insert("signature", second.share.value(u"signature"));
    EXPECT_EQ(codeOf(openWith(lifted)), u"bad_signature");
}

TEST_F(AccountShares, FailedOpenChangesNothingAndHugeRepliesHitTheCap)
{
    // The lists are filled first, because lists that were empty from the start could not show a
    // change to empty.
    fake.queue(okReply(JSONValue::object({{"shares", JSONValue::array({JSONValue::object({{"id", "s1"}})})}})));
    fake.queue(okReply(JSONValue::object({{"shares", JSONValue::array({JSONValue::object({{"id", "i1"}})})}})));
    ASSERT_TRUE(awaitTask(account->loadShares()).ended);
    const auto sent = account->sent();
    const auto inbox = account->inbox();
    const int writes = keyring->writes();

    // The reply is larger than the client takes in, so the transfer itself fails. The next one is
    // read in full and lacks fields, which gives bad_response.
    ServerReply huge = okReply(JSONValue::object({{"share", QString(30 * 1024 * 1024, u'x')}}));
    fake.queue(huge);
    EXPECT_EQ(codeOf(awaitTask(ShareTransfer::open(*account, "x", std::nullopt))), u"transport");
    EXPECT_EQ(codeOf(openWith(JSONValue::object({{"kind", "rules"}}))), u"bad_response");
    EXPECT_EQ(account->sent(), sent);
    EXPECT_EQ(account->inbox(), inbox);
    EXPECT_EQ(keyring->writes(), writes);
}

TEST_F(AccountShares, RevokeAndDismissGoThroughRunWithOneSegmentIds)
{
    size_t before = fake.requests().size();
    account->revoke("a/b");
    // The three requests are the DELETE and the reload of both lists. Being idle is waited for as
    // well, as the last request is recorded before its answer is handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !account->busy() && fake.requests().size() >= before + 3; }, 30000));
    auto requests = since(before);
    expectRequest(requests[0], {"DELETE", "/v1/account/shares/a%2Fb", token, std::nullopt});
    EXPECT_EQ(requests[1].target, "/v1/account/shares");

    before = fake.requests().size();
    fake.queue(jsonReply(404, JSONValue::object({{"error", "not_found"}, {"message", "Gone"}})));
    account->dismiss("..");
    // The failure shows up only in error(), so the wait ends there and not at a number of
    // requests.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !account->busy() && !account->error().isEmpty(); }, 30000));
    requests = since(before);
    ASSERT_EQ(requests.size(), 1u) << "no reload after a failure";
    // Dots need no escaping in a longer segment such as a%2F..%2Fb, but a segment of just two dots
    // means the parent directory and would change the path, so here they are written as %2E%2E.
    expectRequest(requests[0], {"POST", "/v1/account/shares/%2E%2E/dismiss", token, std::nullopt});
    EXPECT_EQ(account->error(), u"Gone");
}

namespace {

// planted lists the secrets hidden in collection and rules; none of them may show up in a scrubbed
// share.
struct Capture {
    ApiCollection collection;
    std::vector<NetRule> rules;
    QStringList planted;
};

// A collection made from the captured-traffic fixture, with credentials in
// every place a share can carry them.
Capture captureFixture()
{
    QFile file(QStringLiteral(MIRELTO_SOURCE_DIR "/tests/share/fixtures/secret_capture.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const JSONValue fixture = *JSONValue::parseUtf8(file.readAll()).value;
    Capture capture;
    capture.collection = ApiCollection::make("Captured");
    for (const JSONValue& entry : fixture.value(u"requests").toArray()) {
        ApiRequest r = ApiRequest::make({}, entry.value(u"method").toString());
        r.setURL(entry.value(u"url").toString());
        for (const auto& [name, value] : entry.value(u"headers").toObject())
            r.headers.push_back(ApiPair::make(name, value.toString()));
        if (entry.contains(u"body")) {
            r.bodyKind = ApiBodyKind::json;
            r.body = QString::fromUtf8(entry.value(u"body").toCompactJson());
        }
        capture.collection.requests.push_back(r);
    }
    // The reference is done with before the upload is pushed below, since push_back() may move the
    // requests and leave it dangling.
    ApiRequest& first = capture.collection.requests[0];
    first.auth.kind = ApiAuthKind::bearer;
    first.auth.token = "aUtHb34r3r-t0k";
    ApiRequest upload = ApiRequest::make("Upload", "POST", "https://files.shop.test/up");
    upload.bodyKind = ApiBodyKind::multipart;
    const JSONValue file_ = fixture.value(u"upload");
    upload.form = {ApiPair::make(file_.value(u"field").toString(), file_.value(u"path").toString(), true, true)};
    capture.collection.requests.push_back(upload);
    for (const auto& [name, value] : fixture.value(u"variables").toObject())
        capture.collection.variables.push_back(ApiPair::make(name, value.toString()));
    NetRule rule = NetRule::make();
    rule.name = "Login mock";
    rule.headers = fixture.value(u"ruleHeaders").toString();
    capture.rules = {rule};
    for (const JSONValue& v : fixture.value(u"planted").toArray())
        capture.planted << v.toString();
    capture.planted << "aUtHb34r3r-t0k";
    return capture;
}

} // namespace

TEST_F(AccountShares, ACaptureFullOfSecretsLeaksNothing)
{
    const Capture capture = captureFixture();
    const size_t before = fake.requests().size();
    // Returns the text a receiver would see: the item is scrubbed except for the findings in keep,
    // sent as a link share, and the posted blob is opened by the peer with the key from the link.
    auto sendScrubbed = [&](const ShareItem& item, const QSet<QString>& keep) {
        const ShareItem scrubbed = SecretScrubber::scrub(item, keep).item;
        fake.queue(okReply(JSONValue::object({{"id", "AbCdEfGhIjKlMnOpQrStUv"}})));
        const size_t from = fake.requests().size();
        const auto sent = awaitTask(ShareTransfer::send(*account, scrubbed, {}, true, 604800, std::nullopt, true));
        EXPECT_TRUE(sent.value) << codeOf(sent).toStdString();
        const JSONValue body = ServiceFake::body(since(from)[0]);
        const QByteArray key = *ShareCrypto::parseLink(*sent.value->link)->key;
        const JSONValue opened = SharePeer::one(JSONValue::object(
            {{"op", "open"}, {"blob", body.value(u"blob")}, {"kind", shareKindRaw(item.kind())}, {"key", b64(key)}}));
        const QByteArray payload = SharePeer::bytes(opened, u"payload");
        EXPECT_FALSE(payload.isEmpty()) << opened.compact().toStdString();
        // Payloads write "/" as "\/"; read it back as text for the search.
        return QString::fromUtf8(JSONValue::parseUtf8(payload).value->value(u"item").toCompactJson());
    };

    const QString collectionText = sendScrubbed(ShareItem(capture.collection), {});
    const QString rulesText = sendScrubbed(ShareItem::ofRules(capture.rules), {});
    for (const QString& secret : capture.planted) {
        EXPECT_FALSE(collectionText.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(rulesText.contains(secret)) << secret.toStdString();
        // The decrypted texts show what a receiver reads; the raw requests show a secret that went
        // out beside the encrypted blob.
        for (const ServerRequest& r : since(before))
            EXPECT_FALSE(r.raw.contains(secret.toUtf8())) << secret.toStdString();
    }
    // Scrubbing must not go too far either: a reference such as {{apiKey}} names a secret without
    // holding it, and plain values and hosts have to survive.
    EXPECT_TRUE(collectionText.contains("{{nextUrl}}"));
    EXPECT_TRUE(collectionText.contains("{{apiKey}}"));
    EXPECT_TRUE(collectionText.contains("keep-me"));
    EXPECT_TRUE(collectionText.contains("https://api.shop.test"));

    // Ticked findings travel unchanged; the others still go.
    const auto findings = SecretScrubber::scrub(ShareItem(capture.collection)).findings;
    QSet<QString> keep;
    // The ids come from this scrub, but sendScrubbed() runs another one, so the same item has to
    // give the same ids each time. Unstable ids would keep nothing.
    for (const ScrubFinding& f : findings)
        if (f.what == u"Authorization" || f.what == u"Body: password")
            keep.insert(f.id);
    // Two Authorization headers, one Bearer and one Basic, and one password in a body, as the
    // three kept texts below show.
    ASSERT_EQ(keep.size(), 3);
    const QString kept = sendScrubbed(ShareItem(capture.collection), keep);
    EXPECT_TRUE(kept.contains("Bearer hQ2x9Zr7Lm4Kp0Vw"));
    EXPECT_TRUE(kept.contains("Basic YW5uOnMzY3IzdFB3"));
    EXPECT_TRUE(kept.contains("Pw-R3dw00d!"));
    EXPECT_FALSE(kept.contains("rTk-77aa88bb99cc"));
    EXPECT_FALSE(kept.contains("c00k1e5e55i0n"));
}
