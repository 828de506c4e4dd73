#include "account/Account.h"

#include "account/AccountJSON.h"
#include "account/ShareCrypto.h"
#include "localisation/L10n.h"
#include "platform/Background.h"
#include "platform/Base64.h"

// The share operations: the sent and received lists, looking up a recipient,
// sending, opening, revoking and dismissing. Writing, sealing and encoding a
// payload (and on receipt decoding, verifying, opening and reading it) run on
// the thread pool; state changes only here, on the main thread.

namespace mirelto {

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

bool isSpaceOrTab(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

// Unicode space separators and tabs, not line breaks.
QString trimSpaces(const QString& text)
{
    const QList<uint> points = text.toUcs4();
    qsizetype from = 0;
    qsizetype to = points.size();
    while (from < to && isSpaceOrTab(points[from]))
        ++from;
    while (to > from && isSpaceOrTab(points[to - 1]))
        --to;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + from), to - from);
}

struct SealedShare {
    QByteArray key;
    // The whole request body, written as JSON.
    QByteArray body;
};

} // namespace

std::optional<SentShare> Account::sentShare(const JSONValue& record)
{
    const JSONValue* id = stringMember(record, u"id");
    if (!id)
        return std::nullopt;
    SentShare share;
    share.id = id->toString();
    share.kind = textOf(record, u"kind");
    share.mode = textOf(record, u"mode");
    share.created = date(record.find(u"createdAt"));
    share.expires = date(record.find(u"expiresAt"));
    share.views = integerOf(record.find(u"views")).value_or(0);
    share.maxViews = integerOf(record.find(u"maxViews"));
    share.revoked = flagOf(record, u"revoked");
    share.expired = flagOf(record, u"expired");
    for (const JSONValue& r : *strictObjectsOf(record, u"recipients")) {
        SentShare::Recipient recipient;
        recipient.email = textOf(r, u"email");
        if (const JSONValue* opened = r.find(u"openedAt"); opened && opened->isNumber())
            recipient.opened = date(opened);
        share.recipients.push_back(std::move(recipient));
    }
    return share;
}

std::optional<InboxShare> Account::inboxShare(const JSONValue& record)
{
    const JSONValue* id = stringMember(record, u"id");
    if (!id)
        return std::nullopt;
    InboxShare share;
    share.id = id->toString();
    share.kind = textOf(record, u"kind");
    if (const JSONValue* from = record.find(u"from"); from && from->isObject())
        share.from = textOf(*from, u"email");
    share.created = date(record.find(u"createdAt"));
    share.expires = date(record.find(u"expiresAt"));
    if (const JSONValue* opened = record.find(u"openedAt"); opened && opened->isNumber())
        share.opened = date(opened);
    share.usedUp = flagOf(record, u"usedUp");
    return share;
}

void Account::setSent(std::vector<SentShare> list)
{
    sent_ = std::move(list);
    Q_EMIT sentChanged();
}

void Account::setInbox(std::vector<InboxShare> list)
{
    inbox_ = std::move(list);
    Q_EMIT inboxChanged();
}

Task<void> Account::loadShares()
{
    if (token_.isEmpty())
        co_return;
    try {
        const JSONValue reply = co_await call(QStringLiteral("GET"), QStringLiteral("/shares"), std::nullopt, true);
        std::vector<SentShare> list;
        for (const JSONValue& record : *strictObjectsOf(reply, u"shares"))
            if (std::optional<SentShare> share = sentShare(record))
                list.push_back(std::move(*share));
        setSent(std::move(list));
    } catch (...) {
    }
    try {
        const JSONValue reply =
            co_await call(QStringLiteral("GET"), QStringLiteral("/shares/inbox"), std::nullopt, true);
        std::vector<InboxShare> list;
        for (const JSONValue& record : *strictObjectsOf(reply, u"shares"))
            if (std::optional<InboxShare> share = inboxShare(record))
                list.push_back(std::move(*share));
        setInbox(std::move(list));
    } catch (...) {
    }
}

QString Account::lookupQuery(const QString& email)
{
    QString out;
    const QString text = trimSpaces(email);
    for (char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        const bool kept = QChar::isLetterOrNumber(c) || category == QChar::Mark_NonSpacing ||
                          category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing ||
                          c == U'@' || c == U'.' || c == U'-' || c == U'_' || c == U'+';
        const QString piece = QString::fromUcs4(&c, 1);
        if (kept) {
            out += piece;
            continue;
        }
        for (const char byte : piece.toUtf8())
            out += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

Task<Account::Recipient> Account::lookup(QString email)
{
    const JSONValue reply = co_await call(QStringLiteral("GET"), QStringLiteral("/lookup?email=") + lookupQuery(email),
                                          std::nullopt, true);
    Recipient recipient;
    const JSONValue* user = reply.find(u"user");
    const JSONValue none = JSONValue::object();
    const JSONValue& record = user && user->isObject() ? *user : none;
    const JSONValue* address = stringMember(record, u"email");
    recipient.email = address ? address->toString() : email;
    recipient.name = textOf(record, u"name");
    for (const JSONValue& key : *strictObjectsOf(reply, u"keys"))
        if (std::optional<AccountDeviceKey> device = deviceKey(key))
            recipient.keys.push_back(std::move(*device));
    co_return recipient;
}

Task<Account::ShareResult> Account::share(ShareItem item, std::vector<AccountDeviceKey> recipients, bool link,
                                          qint64 expiresIn, std::optional<qint64> maxViews, bool requireLogin)
{
    if (!keyID_)
        co_await registerKey();
    if (!keyID_)
        throw AccountError(QStringLiteral("no_key"), QStringLiteral("No device key"));
    if (!signKey_)
        throw AccountError(QStringLiteral("keyring"), keyringProblem_);
    const qint64 senderKeyId = *keyID_;

    // Every device once, in order, this computer's own key last.
    std::vector<std::pair<qint64, QString>> devices;
    if (!link) {
        for (const AccountDeviceKey& key : recipients)
            devices.emplace_back(key.id, key.encKey);
        for (const AccountDeviceKey& key : devices_) {
            if (key.id == senderKeyId) {
                devices.emplace_back(key.id, key.encKey);
                break;
            }
        }
        std::vector<std::pair<qint64, QString>> once;
        for (auto& device : devices)
            if (std::none_of(once.begin(), once.end(), [&](const auto& d) { return d.first == device.first; }))
                once.push_back(std::move(device));
        devices = std::move(once);
    }

    const Crypto::Ed25519PrivateKey signer = *signKey_;
    const QString kind = shareKindRaw(item.kind());
    // The request body of a large item is megabytes of Base64: written there too.
    auto sealing = inBackground<SealedShare>([item = std::move(item), kind, signer, devices, link, senderKeyId,
                                              expiresIn, maxViews, requireLogin]() {
        requireReadable(item, 0);
        const QByteArray payload = item.payload();
        requireReadable(item, payload.size());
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
            for (const auto& [id, encKey] : devices)
                entries.push_back(JSONValue::object(
                    {{QStringLiteral("keyId"), id},
                     {QStringLiteral("wrapped"), QString::fromLatin1(Base64::encode(ShareCrypto::wrap(sealed.key, encKey)))}}));
            body.insert(QStringLiteral("recipients"), JSONValue(std::move(entries)));
        }
        if (maxViews)
            body.insert(QStringLiteral("maxViews"), *maxViews);
        SealedShare out;
        out.body = body.toCompactJson();
        out.key = std::move(sealed.key);
        return out;
    });
    const SealedShare sealed = co_await std::move(sealing);

    const JSONValue reply = co_await callWritten(QStringLiteral("POST"), QStringLiteral("/shares"), sealed.body, true);
    const JSONValue* id = stringMember(reply, u"id");
    if (!id)
        throw badResponse();
    ShareResult result;
    result.id = id->toString();
    if (link)
        result.link = ShareCrypto::link(result.id, sealed.key);
    result.expires = date(reply.find(u"expiresAt"));
    co_await loadShares();
    co_return result;
}

Task<OpenedShare> Account::open(QString id, std::optional<QByteArray> key)
{
    const JSONValue reply =
        co_await call(QStringLiteral("GET"), QStringLiteral("/shares/") + pathSegment(id), std::nullopt, true);
    const JSONValue* share = reply.find(u"share");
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
    if (!key) {
        for (const JSONValue& entry : *strictObjectsOf(*share, u"keys"))
            if (const JSONValue* w = stringMember(entry, u"wrapped"))
                wrapped.push_back(w->toString());
    }
    const QString kind = kindValue->toString();
    const std::optional<Crypto::X25519PrivateKey> own = encKey_;
    auto opening = inBackground<ShareItem>([kind, blobText = blobValue->toString(),
                                            signatureText = signatureValue->toString(),
                                            signKeyText = signKeyValue->toString(), wrapped = std::move(wrapped),
                                            key = std::move(key), own]() {
        const std::optional<QByteArray> blob = Base64::decode(blobText.toLatin1());
        const std::optional<QByteArray> signature = Base64::decode(signatureText.toLatin1());
        if (!blob || !signature)
            throw badResponse();
        const std::optional<QByteArray> signKey = Base64::decode(signKeyText.toLatin1());
        if (!signKey || !ShareCrypto::verify(*signKey, *blob, kind, *signature))
            throw AccountError(QStringLiteral("bad_signature"),
                               L10n::tr("The signature does not match. The share was changed after it was sent and "
                                        "will not be opened.",
                                        "Подпись не совпадает. Элемент изменили после отправки, он не будет открыт."));
        std::optional<QByteArray> shareKey = key;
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
        try {
            payload = ShareCrypto::open(*blob, kind, *shareKey);
        } catch (...) {
            throw AccountError(QStringLiteral("bad_key"),
                               L10n::tr("The key does not fit. Check that the link was copied completely.",
                                        "Ключ не подходит. Проверьте, что ссылка скопирована полностью."));
        }
        return ShareItem::decode(payload, kind);
    });
    ShareItem item = co_await std::move(opening);

    OpenedShare opened;
    opened.id = id;
    opened.item = std::move(item);
    opened.senderEmail = textOf(*sender, u"email");
    opened.senderName = textOf(*sender, u"name");
    opened.senderDevice = textOf(*sender, u"device");
    opened.senderFingerprint = ShareCrypto::fingerprint(textOf(*sender, u"encKey"), signKeyValue->toString());
    opened.expires = date(share->find(u"expiresAt"));
    opened.views = integerOf(share->find(u"views")).value_or(0);
    opened.maxViews = integerOf(share->find(u"maxViews"));
    co_await loadShares();
    co_return opened;
}

void Account::revoke(const QString& id)
{
    run(shareRequestTask(QStringLiteral("DELETE"), QStringLiteral("/shares/") + pathSegment(id)));
}

void Account::dismiss(const QString& id)
{
    run(shareRequestTask(QStringLiteral("POST"), QStringLiteral("/shares/") + pathSegment(id) + QStringLiteral("/dismiss")));
}

Task<void> Account::shareRequestTask(QString method, QString path)
{
    co_await call(method, path, std::nullopt, true);
    co_await loadShares();
}

} // namespace mirelto
