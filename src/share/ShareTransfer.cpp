/*
 * Sends an item as a signed, sealed share and opens one that was received. Both coroutines gather
 * what they need from the account, give a background job its own values to work on, and resume
 * with its result. send() posts one sealed blob and either wraps its key for each device or
 * returns the key inside a link. open() runs the other way: it fetches the reply, verifies the
 * signature, finds the key, opens the blob and decodes the item. The account is held by reference,
 * so it must outlive the task; both reload its shares before returning.
 */
#include "share/ShareTransfer.h"

#include "account/AccountJSON.h"
#include "account/KeyFingerprint.h"
#include "share/ShareCrypto.h"
#include "localisation/L10n.h"
#include "platform/Background.h"
#include "platform/Base64.h"

// Writing, sealing and encoding a payload (and on receipt decoding,
// verifying, opening and reading it) run on the thread pool.

namespace mirelto::ShareTransfer {

using namespace AccountJSON;

namespace {

AccountError badResponse()
{
    return AccountError(QStringLiteral("bad_response"), QStringLiteral("Bad response"));
}

AccountError tooLarge(const QString& message)
{
    return AccountError(QStringLiteral("too_large"), message);
}

// What every receiver's reader would refuse, said before anything is sealed.
void requireReadable(const ShareItem& item, qsizetype payloadSize)
{
    // The limits are inclusive: a collection with exactly maxRequests requests passes, one more
    // throws. A kind of item without such a limit is checked by its payload size alone.
    if (const ApiCollection* c = item.collection(); c && qsizetype(c->requests.size()) > ShareItem::maxRequests)
        throw tooLarge(L10n::tr(L10nText::of("A shared collection can hold at most {1} requests.", ShareItem::maxRequests),
                                L10nText::of("В общей коллекции может быть не больше {1} запросов.", ShareItem::maxRequests)));
    if (const auto* rules = item.rules(); rules && qsizetype(rules->size()) > ShareItem::maxRules)
        throw tooLarge(L10n::tr(L10nText::of("At most {1} rules can be shared at once.", ShareItem::maxRules),
                                L10nText::of("За один раз можно поделиться не больше чем {1} правилами.", ShareItem::maxRules)));
    if (payloadSize > ShareItem::maxPayloadBytes)
        throw tooLarge(L10n::tr("The item is too large to share: its shared form passes 4 MiB.",
                                "Элемент слишком велик: в общем виде он больше 4 МиБ."));
}

// Carries the background job's two results back to send(). The key is kept beside the body because
// link mode needs it after the upload and does not put it in the body.
struct SealedShare {
    QByteArray key;
    // The whole request body, written as JSON.
    QByteArray body;
};

} // namespace

Task<ShareResult> send(Account& account, ShareItem item, std::vector<AccountDeviceKey> recipients, bool link,
                       qint64 expiresIn, std::optional<qint64> maxViews, bool requireLogin)
{
    if (!account.keyID())
        co_await account.registerKey();
    // Asked again because registerKey() may finish without leaving a key ID, and the ID is
    // dereferenced below.
    if (!account.keyID())
        throw AccountError(QStringLiteral("no_key"), QStringLiteral("No device key"));
    if (!account.signingKey())
        throw AccountError(QStringLiteral("keyring"), account.keyringProblem());
    // Read before the next co_await, so it is still the value that was just tested.
    const qint64 senderKeyId = *account.keyID();

    // Every device once, in order, this computer's own key last.
    std::vector<std::pair<qint64, QString>> devices;
    if (!link) {
        for (const AccountDeviceKey& key : recipients)
            devices.emplace_back(key.id, key.encKey);
        // Adding the sending device lets this computer open its own share later. Its encryption
        // key is taken from the account's device list.
        for (const AccountDeviceKey& key : account.devices()) {
            if (key.id == senderKeyId) {
                devices.emplace_back(key.id, key.encKey);
                break;
            }
        }
        std::vector<std::pair<qint64, QString>> once;
        // The first entry for an ID wins and the order stays: recipients 7, 3, 7 with own key 5
        // give 7, 3, 5. If 5 was already among the recipients, it keeps its earlier place.
        for (auto& device : devices)
            if (std::none_of(once.begin(), once.end(), [&](const auto& d) { return d.first == device.first; }))
                once.push_back(std::move(device));
        devices = std::move(once);
    }

    const Crypto::Ed25519PrivateKey signer = *account.signingKey();
    // Has to be read before the lambda's capture list moves the item away.
    const QString kind = shareKindRaw(item.kind());
    // The request body of a large item is megabytes of Base64: written there too.
    auto sealing = inBackground<SealedShare>([item = std::move(item), kind, signer, devices, link, senderKeyId,
                                              expiresIn, maxViews, requireLogin]() {
        // With size 0 only the request and rule counts are tested, so an oversized collection is
        // refused before its payload is written. The second call adds the byte limit once the size
        // is known.
        requireReadable(item, 0);
        const QByteArray payload = item.payload();
        requireReadable(item, payload.size());
        // The kind goes into sealing as well as the payload, and open() has to pass the same kind
        // when it verifies and opens.
        ShareCrypto::Sealed sealed = ShareCrypto::seal(payload, kind, signer);
        JSONValue body = JSONValue::object({
            {QStringLiteral("kind"), kind},
            {QStringLiteral("mode"), link ? QStringLiteral("link") : QStringLiteral("people")},
            {QStringLiteral("blob"), QString::fromLatin1(Base64::encode(sealed.blob))},
            {QStringLiteral("signature"), QString::fromLatin1(Base64::encode(sealed.signature))},
            {QStringLiteral("senderKeyId"), senderKeyId},
            {QStringLiteral("expiresIn"), expiresIn},
            {QStringLiteral("requireLogin"), requireLogin},
        });
        if (!link) {
            JSONArray entries;
            // The blob is sealed once, whatever the number of devices; only its key is wrapped
            // again for each of them. Three devices mean one blob and three short entries.
            for (const auto& [id, encKey] : devices)
                entries.push_back(JSONValue::object(
                    {{QStringLiteral("keyId"), id},
                     {QStringLiteral("wrapped"), QString::fromLatin1(Base64::encode(ShareCrypto::wrap(sealed.key, encKey)))}}));
            body.insert(QStringLiteral("recipients"), JSONValue(std::move(entries)));
        }
        // Left out when no limit was given, rather than sent as zero.
        if (maxViews)
            body.insert(QStringLiteral("maxViews"), *maxViews);
        SealedShare out;
        out.body = body.toCompactJson();
        out.key = std::move(sealed.key);
        return out;
    });
    const SealedShare sealed = co_await std::move(sealing);

    const JSONValue reply = co_await account.callWritten(QStringLiteral("POST"), QStringLiteral("/shares"), sealed.body, true);
    const JSONValue* id = stringMember(reply, u"id");
    if (!id)
        throw badResponse();
    ShareResult result;
    result.id = id->toString();
    // The link can be built only now, since it needs the ID from the reply. In link mode the key
    // is returned to the caller this way and is absent from the request body.
    if (link)
        result.link = ShareCrypto::link(result.id, sealed.key);
    result.expires = Account::date(reply.find(u"expiresAt"));
    co_await account.loadShares();
    co_return result;
}

Task<OpenedShare> open(Account& account, QString id, std::optional<QByteArray> key)
{
    const JSONValue reply =
        co_await account.call(QStringLiteral("GET"), QStringLiteral("/shares/") + Account::pathSegment(id), std::nullopt, true);
    const JSONValue* share = reply.find(u"share");
    // The reply is checked in full before any decoding starts. A missing field ends in
    // bad_response, so the pointers used below are not null.
    if (!share || !share->isObject())
        throw badResponse();
    const JSONValue* kindValue = stringMember(*share, u"kind");
    const JSONValue* blobValue = stringMember(*share, u"blob");
    const JSONValue* signatureValue = stringMember(*share, u"signature");
    const JSONValue* sender = share->find(u"sender");
    if (!kindValue || !blobValue || !signatureValue || !sender || !sender->isObject() || sender->size() == 0)
        throw badResponse();
    const JSONValue* signKeyValue = stringMember(*sender, u"signKey");
    if (!signKeyValue)
        throw badResponse();

    // Only the wrapped entries that can be tried; the rest are skipped.
    std::vector<QString> wrapped;
    // A key given by the caller, as from a link, makes the wrapped entries unnecessary, so they
    // are not collected.
    if (!key) {
        for (const JSONValue& entry : *strictObjectsOf(*share, u"keys"))
            if (const JSONValue* w = stringMember(entry, u"wrapped"))
                wrapped.push_back(w->toString());
    }
    const QString kind = kindValue->toString();
    // May be empty; a share opened with a given key does not need it.
    const std::optional<Crypto::X25519PrivateKey> own = account.encryptionKey();
    // The texts are copied into the job, while the JSON pointers stay with this coroutine. They
    // point into the reply, which lives in the coroutine's frame, so they can still be used after
    // the co_await.
    auto opening = inBackground<ShareItem>([kind, blobText = blobValue->toString(),
                                            signatureText = signatureValue->toString(),
                                            signKeyText = signKeyValue->toString(), wrapped = std::move(wrapped),
                                            key = std::move(key), own]() {
        const std::optional<QByteArray> blob = Base64::decode(blobText.toLatin1());
        const std::optional<QByteArray> signature = Base64::decode(signatureText.toLatin1());
        if (!blob || !signature)
            throw badResponse();
        // A sender key that can't be decoded counts as a failed signature, whereas an undecodable
        // blob or signature is a bad response. Verification comes before any key is tried, so a
        // blob that fails it is never decrypted.
        const std::optional<QByteArray> signKey = Base64::decode(signKeyText.toLatin1());
        if (!signKey || !ShareCrypto::verify(*signKey, *blob, kind, *signature))
            throw AccountError(QStringLiteral("bad_signature"),
                               L10n::tr("The signature does not match. The share was changed after it was sent and "
                                        "will not be opened.",
                                        "Подпись не совпадает. Элемент изменили после отправки, он не будет открыт."));
        std::optional<QByteArray> shareKey = key;
        // Tries the wrapped entries in order and stops at the first that unwraps. Entries for
        // other devices are expected to fail, so a throw just leads to the next one, and bad
        // Base64 is skipped in the same way. With entries A, B and C where only B fits, C is not
        // tried.
        if (!shareKey && own) {
            for (const QString& text : wrapped) {
                const std::optional<QByteArray> bytes = Base64::decode(text.toLatin1());
                if (!bytes || bytes->isEmpty())
                    continue;
                try {
                    shareKey = ShareCrypto::unwrap(*bytes, *own);
                    break;
                } catch (...) {
                }
            }
        }
        if (!shareKey)
            throw AccountError(QStringLiteral("no_key"),
                               L10n::tr("This share was sent to another of your devices or the link has no key part "
                                        "after #.",
                                        "Этот элемент отправлен на другое ваше устройство, или в ссылке нет ключа "
                                        "после #."));
        QByteArray payload;
        // The signature has already matched here, so a failure is put down to the key and reported
        // as bad_key, whatever the exception was.
        try {
            payload = ShareCrypto::open(*blob, kind, *shareKey);
        } catch (...) {
            throw AccountError(QStringLiteral("bad_key"),
                               L10n::tr("The key does not fit. Check that the link was copied completely.",
                                        "Ключ не подходит. Проверьте, что ссылка скопирована полностью."));
        }
        // Stands outside the try block, so an error in reading the item keeps its own message and
        // isn't reported as a wrong key.
        return ShareItem::decode(payload, kind);
    });
    ShareItem item = co_await std::move(opening);

    OpenedShare opened;
    opened.id = id;
    opened.item = std::move(item);
    opened.senderEmail = textOf(*sender, u"email");
    opened.senderName = textOf(*sender, u"name");
    opened.senderDevice = textOf(*sender, u"device");
    // Uses the same signing key text that the signature was verified with, so the fingerprint
    // shown belongs to the key that signed this share.
    opened.senderFingerprint = keyFingerprint(textOf(*sender, u"encKey"), signKeyValue->toString());
    opened.expires = Account::date(share->find(u"expiresAt"));
    // Without a usable number the view count becomes 0, but the maximum stays empty, which keeps
    // "no limit given" apart from a limit of zero.
    opened.views = integerOf(share->find(u"views")).value_or(0);
    opened.maxViews = integerOf(share->find(u"maxViews"));
    co_await account.loadShares();
    co_return opened;
}

QString describe(std::exception_ptr failure)
{
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr, which must not be null.
        // A ShareCryptoError brings its own message; anything else is swallowed here and passed on
        // to Account::describe().
        std::rethrow_exception(failure);
    } catch (const ShareCryptoError& e) {
        return e.message;
    } catch (...) {
    }
    return Account::describe(failure);
}

} // namespace mirelto::ShareTransfer
