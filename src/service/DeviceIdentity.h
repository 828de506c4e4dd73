#pragma once

#include "platform/Crypto.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>

class QTimer;

namespace mirelto {

struct HTTPResult;

// The desktop's identity towards apps on the encrypted debug link: an Ed25519
// signing key kept in the keyring for the life of the installation, and the
// connection certificate that the product's service issues for it.
//
// Lives on the main thread. The link server reads `key` and, under `lock`,
// `stored` from its own thread.
class DeviceIdentity : public QObject {
    Q_OBJECT
public:
    // The claims of a certificate that the desktop reads.
    struct CertInfo {
        // Standard Base64 of the raw public key the certificate was issued for.
        QString pk;
        QDateTime expires;
        bool operator==(const CertInfo&) const = default;
    };

    // The signing key. It is read from the keyring off the UI thread when the
    // identity is made; until then every use waits, so never touch it on the
    // UI thread before loaded() is true.
    class SigningKey {
    public:
        explicit SigningKey(std::shared_future<Crypto::Ed25519PrivateKey> key) : key_(std::move(key)) {}
        const Crypto::Ed25519PrivateKey& get() const { return key_.get(); }
        operator const Crypto::Ed25519PrivateKey&() const { return get(); }
        QByteArray publicKey() const { return get().publicKey(); }
        std::optional<QByteArray> sign(QByteArrayView message) const { return get().sign(message); }

    private:
        std::shared_future<Crypto::Ed25519PrivateKey> key_;
    };

    // A certificate is asked for again when this little time is left.
    static constexpr qint64 renewSeconds = 2'592'000;
    static constexpr std::chrono::milliseconds defaultCheckInterval{21'600'000};
    // Replies beyond this are no certificate.
    static constexpr qint64 maxReplyBytes = 64 * 1024;

    static DeviceIdentity& shared();

    // Starts reading the key and certificate from the keyring.
    explicit DeviceIdentity(QObject* parent = nullptr);
    ~DeviceIdentity() override;

    // Guards `stored`; hold it only for a read or a write of it.
    std::mutex lock;
    // The held certificate text exactly as issued; empty when none is held.
    QString stored;
    const SigningKey key;

    std::optional<CertInfo> info() const { return info_; }
    QString error() const { return error_; }
    bool busy() const { return busy_; }
    // Whether the key is in place (from the keyring, new, or for this run only).
    bool loaded() const { return loaded_; }
    // Whether the key lives in the keyring rather than for this run only.
    bool persistent() const { return persistent_; }

    // Acts on the first call only: asks for a certificate when none is held
    // or the held one runs out within 30 days, and repeats that test every
    // 6 hours. Waits for the keyring read when that is still running.
    void start();
    // Sends one certificate request unless one is in flight.
    void fetch();

    // The claims of a certificate text; none when it is not one. Neither the
    // signature nor the expiry is checked.
    static std::optional<CertInfo> parse(const QString& text);

    // Seams for tests: the clock and the interval of the repeated test.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setCheckInterval(std::chrono::milliseconds interval) { interval_ = interval; }

Q_SIGNALS:
    void infoChanged();
    void errorChanged();
    void busyChanged();
    void loadedChanged();

private:
    using KeyPromise = std::shared_ptr<std::promise<Crypto::Ed25519PrivateKey>>;
    DeviceIdentity(KeyPromise promise, QObject* parent);

    struct Loaded;
    void adopt(const Loaded& loaded);
    bool due() const;
    void check();
    void handleReply(const HTTPResult& result);
    void setError(const QString& text);
    void setBusy(bool on);
    QString publicKeyText() const;

    std::optional<CertInfo> info_;
    QString error_;
    bool busy_ = false;
    bool loaded_ = false;
    bool persistent_ = false;
    bool started_ = false;
    bool startWanted_ = false;
    bool fetchWanted_ = false;
    QTimer* timer_ = nullptr;
    std::function<QDateTime()> clock_;
    std::chrono::milliseconds interval_ = defaultCheckInterval;
};

} // namespace mirelto
