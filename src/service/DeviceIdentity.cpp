#include "service/DeviceIdentity.h"

#include "service/AppInfo.h"
#include "service/ServiceAPI.h"
#include "localisation/L10n.h"
#include "platform/Base64.h"
#include "platform/HTTPEngine.h"
#include "platform/KeychainStore.h"
#include "json/JSONValue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>


namespace mirelto {

namespace {

const QString keyItem = QStringLiteral("device.key");
const QString certItem = QStringLiteral("device.cert");

KeychainStore keychain()
{
    return KeychainStore(KeychainStore::identityService);
}

Crypto::Ed25519PrivateKey newSigningKey()
{
    auto key = Crypto::Ed25519PrivateKey::generate();
    // Only a broken random generator gets here, and nothing secure can work then.
    if (!key)
        qFatal("mirelto: cannot create the device signing key");
    return *key;
}

QString keyringUnavailable()
{
    return L10n::tr("The system keyring is unavailable, so MirelTo uses a device key for this run only. Secure "
                    "connections work until MirelTo quits.",
                    "Системная связка ключей недоступна, поэтому MirelTo использует ключ устройства только до "
                    "выхода. Защищённые подключения работают, пока MirelTo открыт.");
}

} // namespace

// What the keyring read found, handed from the keyring thread to the main thread.
struct DeviceIdentity::Loaded {
    std::optional<CertInfo> info;
    bool persistent = false;
    QString error;
};

DeviceIdentity& DeviceIdentity::shared()
{
    static DeviceIdentity* identity = new DeviceIdentity;
    return *identity;
}

DeviceIdentity::DeviceIdentity(QObject* parent)
    : DeviceIdentity(std::make_shared<std::promise<Crypto::Ed25519PrivateKey>>(), parent)
{
}

DeviceIdentity::DeviceIdentity(KeyPromise promise, QObject* parent)
    : QObject(parent), key(promise->get_future().share())
{
    // The link server's thread may be the first to ask for the identity; its
    // published state belongs to the main thread all the same.
    if (QCoreApplication* app = QCoreApplication::instance(); app && !parent && thread() != app->thread())
        moveToThread(app->thread());

    QPointer<DeviceIdentity> self(this);
    // Made here rather than on the keyring thread, which then needs no random
    // generator state of its own; used when the keyring holds no usable key.
    const Crypto::Ed25519PrivateKey fresh = newSigningKey();
    KeychainStore::post([this, self, promise, fresh] {
        // Runs on the keyring thread; the destructor waits for the key, so
        // `this` outlives this job.
        const KeychainStore store = keychain();
        auto loaded = std::make_shared<Loaded>();
        std::optional<Crypto::Ed25519PrivateKey> signing;
        const KeychainRead read = store.get(keyItem);
        if (read.failed()) {
            // Never overwrite what a locked or unreachable keyring may hold.
            loaded->error = keyringUnavailable();
        } else {
            if (read.found()) {
                if (const auto raw = Base64::decode(read.value.toLatin1()))
                    signing = Crypto::Ed25519PrivateKey::fromRaw(*raw);
            }
            if (!signing) {
                signing = fresh;
                const KeychainWrite wrote =
                    store.set(keyItem, QString::fromLatin1(Base64::encode(signing->rawPrivateKey())));
                if (!wrote.ok)
                    loaded->error = keyringUnavailable();
            }
            loaded->persistent = loaded->error.isEmpty();
        }
        if (!signing)
            signing = fresh;

        if (loaded->persistent) {
            const KeychainRead cert = store.get(certItem);
            const QString publicText = QString::fromLatin1(Base64::encode(signing->publicKey()));
            if (cert.found()) {
                if (auto claims = parse(cert.value); claims && claims->pk == publicText) {
                    loaded->info = claims;
                    std::lock_guard guard(lock);
                    stored = cert.value;
                }
            }
        }
        // The certificate is in place before the key is, so a handshake that
        // waited for the key never sees a certificate missing that is held.
        promise->set_value(*signing);
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [self, loaded] {
                    if (self)
                        self->adopt(*loaded);
                },
                Qt::QueuedConnection);
        }
    });
}

DeviceIdentity::~DeviceIdentity()
{
    // The keyring job touches this object until it has handed the key over.
    key.get();
}

void DeviceIdentity::adopt(const Loaded& loaded)
{
    persistent_ = loaded.persistent;
    loaded_ = true;
    if (loaded.info) {
        info_ = loaded.info;
        Q_EMIT infoChanged();
    }
    if (!loaded.error.isEmpty())
        setError(loaded.error);
    Q_EMIT loadedChanged();
    if (startWanted_) {
        startWanted_ = false;
        started_ = false;
        start();
    }
    if (fetchWanted_) {
        fetchWanted_ = false;
        if (!info_)
            fetch();
    }
}

QString DeviceIdentity::publicKeyText() const
{
    return QString::fromLatin1(Base64::encode(key.publicKey()));
}

bool DeviceIdentity::due() const
{
    if (!info_)
        return true;
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTimeUtc();
    return now.msecsTo(info_->expires) <= renewSeconds * 1000;
}

void DeviceIdentity::check()
{
    if (due())
        fetch();
}

void DeviceIdentity::start()
{
    if (started_)
        return;
    started_ = true;
    if (!loaded_) {
        startWanted_ = true;
        return;
    }
    check();
    timer_ = new QTimer(this);
    timer_->setInterval(interval_);
    connect(timer_, &QTimer::timeout, this, &DeviceIdentity::check);
    timer_->start();
}

void DeviceIdentity::fetch()
{
    if (busy_)
        return;
    if (!loaded_) {
        fetchWanted_ = true;
        return;
    }
    const QUrl url = ServiceAPI::endpoint(QStringLiteral("/v1/connect/cert"));
    if (url.isEmpty())
        return;
    // The request names this computer, so it goes only where the account's
    // requests may go.
    if (!ServiceAPI::isSecure(url)) {
        setError(L10n::tr("The server address must use HTTPS.", "Адрес сервера должен использовать HTTPS."));
        return;
    }
    const JSONValue body = JSONValue::object({
        {QStringLiteral("publicKey"), publicKeyText()},
        {QStringLiteral("machineId"), AppInfo::machineID()},
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("appVersion"), AppInfo::appVersion()},
    });
    const JSONWriteResult encoded = body.write({});
    if (!encoded.ok)
        return;

    HTTPEngineRequest request = ServiceAPI::jsonPost(url, encoded.bytes, 20, maxReplyBytes);
    request.followRedirects = false;
    setBusy(true);
    HTTPEngine::shared().send(std::move(request), this, [this](const HTTPResult& result) { handleReply(result); });
}

void DeviceIdentity::handleReply(const HTTPResult& result)
{
    setBusy(false);
    const QString unobtainable = L10n::tr("The connection certificate could not be obtained.",
                                          "Не удалось получить сертификат подключения.");
    // A reply too large to be a certificate is no certificate.
    if (result.error == HTTPError::tooLarge) {
        setError(unobtainable);
        return;
    }
    if (!result.ok()) {
        setError(result.errorText);
        return;
    }
    // The body alone decides; the status is not looked at.
    JSONValue reply = JSONValue::object();
    if (JSONParseResult parsed = JSONValue::parseUtf8(result.body); parsed.value && parsed.value->isObject())
        reply = std::move(*parsed.value);

    const JSONValue* cert = reply.find(u"cert");
    if (cert && cert->isString()) {
        const QString text = cert->toString();
        if (auto claims = parse(text); claims && claims->pk == publicKeyText()) {
            {
                std::lock_guard guard(lock);
                stored = text;
            }
            if (persistent_) {
                KeychainStore::post([text] { keychain().set(certItem, text); });
            }
            info_ = claims;
            Q_EMIT infoChanged();
            // A key for this run only stays worth saying after a success.
            setError(persistent_ ? QString() : keyringUnavailable());
            return;
        }
    }
    const JSONValue* message = reply.find(u"message");
    if (message && message->isString() && !message->stringView().isEmpty())
        setError(message->toString());
    else
        setError(unobtainable);
}

void DeviceIdentity::setError(const QString& text)
{
    if (error_ == text)
        return;
    error_ = text;
    Q_EMIT errorChanged();
}

void DeviceIdentity::setBusy(bool on)
{
    if (busy_ == on)
        return;
    busy_ = on;
    Q_EMIT busyChanged();
}

} // namespace mirelto
