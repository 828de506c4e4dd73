#pragma once

#include "account/AccountRecords.h"
#include "platform/Crypto.h"
#include "platform/Task.h"
#include "json/JSONValue.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace mirelto {

class Defaults;

// The client of the product's account service and the owner of everything
// the application knows about the signed-in user. Lives on the main thread;
// every request goes through call(), every action a view starts through run().
//
// The session token, the account's two key pairs and the device id live in
// the system keyring only. They are read off the UI thread when the object is
// made; requests wait for that read.
class Account : public QObject {
    Q_OBJECT
public:
    // The four leading characters of every session token the service issues.
    static const QString tokenPrefix;
    // Replies are cut off past this size.
    static constexpr qint64 maxReplyBytes = 16 * 1024 * 1024;
    static constexpr double defaultTimeoutSeconds = 30;

    static Account& shared();
    // Over the standard settings store.
    explicit Account(QObject* parent = nullptr);
    // Over a settings store of the caller's, which must outlive the account.
    explicit Account(Defaults& defaults, QObject* parent = nullptr);
    ~Account() override;

    // Published state.
    const std::optional<AccountUser>& user() const { return user_; }
    std::optional<qint64> keyID() const { return keyID_; }
    const std::vector<AccountDeviceKey>& devices() const { return devices_; }
    const std::vector<AccountSession>& sessions() const { return sessions_; }
    const std::vector<SentShare>& sent() const { return sent_; }
    const std::vector<InboxShare>& inbox() const { return inbox_; }
    bool busy() const { return busy_; }
    const QString& error() const { return error_; }
    void setError(const QString& text);
    const QString& notice() const { return notice_; }
    void setNotice(const QString& text);
    const QString& pendingEmail() const { return pendingEmail_; }
    // Which flow the pending e-mail belongs to, so that any form offers the
    // right next step for it.
    enum class PendingFlow { none, signUp, reset };
    PendingFlow pendingFlow() const { return pendingFlow_; }
    const QString& pendingChallenge() const { return pendingChallenge_; }
    std::optional<QString> pendingLink() const { return pendingLink_; }
    void setPendingLink(std::optional<QString> link);
    bool showShares() const { return showShares_; }
    void setShowShares(bool on);

    // Stored state the views read.
    const QString& token() const { return token_; }
    const QString& deviceID() const { return deviceID_; }
    // Standard Base64 of the raw public keys; empty until the keyring was read
    // or while it cannot be.
    QString encPublicKey() const;
    QString signPublicKey() const;
    // Copies of the private keys, for sealing and opening shares off the main
    // thread; none until the keyring was read or while it cannot be.
    std::optional<Crypto::Ed25519PrivateKey> signingKey() const { return signKey_; }
    std::optional<Crypto::X25519PrivateKey> encryptionKey() const { return encKey_; }

    bool signedIn() const { return user_.has_value() && !token_.isEmpty(); }
    // Whether the keyring read has ended.
    bool loaded() const { return loaded_; }
    // Why the keyring cannot hold the account's secrets; empty when it can.
    const QString& keyringProblem() const { return keyringProblem_; }

    // At each showing of the main window: refreshes a signed-in account.
    void start();
    int starts() const { return starts_; }

    // Reloads the user, devices, sessions and shares. Never throws: failures
    // land in error(), except an expired session, which signs out quietly.
    Task<void> refresh();
    // refresh() for a view, which does not wait for it.
    void requestRefresh();

    // The one transport of every account and share request: `path` below
    // the base and "/v1/account", the session token when `auth` is on.
    // Throws AccountError for a refusal and TransportError when no answer came.
    Task<JSONValue> call(QString method, QString path, std::optional<JSONValue> body, bool auth);
    // The same with the body already written as JSON bytes.
    Task<JSONValue> callWritten(QString method, QString path, std::optional<QByteArray> body, bool auth);
    // Runs a user action: busy while any runs; its failure becomes error().
    void run(Task<void> action);
    // Starts work that a view awaits but that must outlive the view (a send
    // goes on when its sheet closes); it ends with the account at the latest.
    // The task reports its own outcome.
    void detach(Task<void> task) { tasks_.spawn(std::move(task)); }
    // A failure as the user is shown it: an AccountError's or a
    // TransportError's message, else a general one.
    static QString describe(std::exception_ptr failure);
    // Turns a completed sign-in reply into a session.
    Task<void> adopt(JSONValue reply);
    // Takes a user record (none, or not one, changes nothing).
    void apply(const JSONValue* record);
    // Registers this computer's public keys with the account.
    Task<void> registerKey();
    // The local sign-out; the keys and the device id stay.
    void forget();
    // Reloads the sent and received shares, one list after the other; a list
    // whose request fails stays as it was, and nothing is reported.
    Task<void> loadShares();

    // The share operations of the lists. lookup() throws to the view that
    // awaits it; revoke() and dismiss() run through run().
    struct Recipient {
        QString email;
        QString name;
        std::vector<AccountDeviceKey> keys;
    };
    Task<Recipient> lookup(QString email);
    void revoke(const QString& id);
    void dismiss(const QString& id);

    static std::optional<SentShare> sentShare(const JSONValue& record);
    static std::optional<InboxShare> inboxShare(const JSONValue& record);
    // The address as the lookup path carries it: letters, marks, digits and
    // "@.-_+" as they are, everything else percent-encoded.
    static QString lookupQuery(const QString& email);

    static std::optional<AccountDeviceKey> deviceKey(const JSONValue& record);
    // Milliseconds since 1970 as a number; anything else is 1970 itself.
    static QDateTime date(const JSONValue* value);
    // This computer as sign-in, verification and reset describe it.
    JSONValue device() const;
    // The Russian text for a known error code in a Russian interface, else `message`.
    static QString localized(const std::optional<QString>& code, const QString& message);

    // The computer's name: PRETTY_HOSTNAME of machine-info(5), else the host
    // name, else "Linux".
    static QString deviceName();
    static QString deviceName(const QString& machineInfoPath, const QString& hostName);

    // The user's operations. Each returns at once and runs through run(),
    // except cancelPending(), which is immediate, and setupTwoFactor(),
    // which its caller awaits and which throws to it. Pending values are read
    // when the operation is called.
    // Sign-up ("register" is a keyword here).
    void registerAccount(const QString& email, const QString& password, const QString& name);
    void resendSignup();
    void verify(const QString& code);
    void login(const QString& email, const QString& password);
    void loginTwoFactor(const QString& code);
    void cancelPending();
    void forgot(const QString& email);
    void reset(const QString& code, const QString& password, const QString& totp);
    void logout();
    void revokeSession(const QString& id);
    void revokeOtherSessions();
    void revokeDevice(qint64 keyId);
    void changePassword(const QString& current, const QString& newPassword);
    struct TwoFactorSetup {
        QString secret;
        QString uri;
    };
    Task<TwoFactorSetup> setupTwoFactor();
    void enableTwoFactor(const QString& code, std::function<void()> done);
    void disableTwoFactor(const QString& password, const QString& code);
    void deleteAccount(const QString& password, const QString& code);

    // Spaces and tabs trimmed, lower-cased.
    static QString normalisedEmail(const QString& email);
    // One path segment: everything but unreserved characters percent-encoded,
    // and "." or ".." written encoded, so no id can step out of its place.
    static QString pathSegment(const QString& text);

    // For tests: the limit of one request, in seconds.
    void setTimeout(double seconds) { timeout_ = seconds; }

Q_SIGNALS:
    void userChanged();
    void keyIDChanged();
    void devicesChanged();
    void sessionsChanged();
    void sentChanged();
    void inboxChanged();
    void busyChanged();
    void errorChanged();
    void noticeChanged();
    void pendingEmailChanged();
    void pendingFlowChanged();
    void pendingChallengeChanged();
    void pendingLinkChanged();
    void showSharesChanged();
    void loadedChanged();

private:
    void setPendingEmail(const QString& email, PendingFlow flow);
    void setPendingChallenge(const QString& challenge);
    Task<void> registerTask(QString email, QString password, QString name);
    Task<void> resendTask(QString email);
    Task<void> verifyTask(QString email, QString code);
    Task<void> loginTask(QString email, QString password);
    Task<void> secondFactorTask(QString challenge, QString code);
    Task<void> forgotTask(QString email);
    Task<void> resetTask(QString email, QString code, QString password, QString totp);
    Task<void> logoutTask();
    Task<void> revokeTask(QString method, QString path, QString notice);
    Task<void> changePasswordTask(QString current, QString newPassword);
    Task<void> twoFactorTask(QString path, JSONValue body, QString notice, std::function<void()> done);
    Task<void> deleteTask(QString password, QString code);
    Task<void> shareRequestTask(QString method, QString path);
    void setSent(std::vector<SentShare> list);
    void setInbox(std::vector<InboxShare> list);

    struct Keyring;
    Defaults& defaults() const;
    // Reads the account's keyring items, and stores the ones it makes.
    Task<void> load();
    // Waits for a keyring read in progress.
    Task<void> ready();
    // Reads the keyring again when it failed before; throws the "keyring"
    // error when it still cannot hold the account's secrets.
    Task<void> requireKeyring();
    Task<void> startTask();
    void setBusy(bool on);
    void setUser(std::optional<AccountUser> user);
    void setKeyID(std::optional<qint64> id);
    void setDevices(std::vector<AccountDeviceKey> list);
    void setSessions(std::vector<AccountSession> list);

    Defaults* defaults_ = nullptr;

    std::optional<AccountUser> user_;
    std::optional<qint64> keyID_;
    std::vector<AccountDeviceKey> devices_;
    std::vector<AccountSession> sessions_;
    std::vector<SentShare> sent_;
    std::vector<InboxShare> inbox_;
    bool busy_ = false;
    QString error_;
    QString notice_;
    QString pendingEmail_;
    PendingFlow pendingFlow_ = PendingFlow::none;
    QString pendingChallenge_;
    std::optional<QString> pendingLink_;
    bool showShares_ = false;

    QString token_;
    std::optional<Crypto::X25519PrivateKey> encKey_;
    std::optional<Crypto::Ed25519PrivateKey> signKey_;
    QString deviceID_;

    bool loaded_ = false;
    bool loading_ = true;
    QString keyringProblem_;
    std::vector<std::function<void()>> waiting_;
    int running_ = 0;
    int starts_ = 0;
    double timeout_ = defaultTimeoutSeconds;

    // Last, so that suspended work goes before anything it refers to.
    TaskScope tasks_;
};

} // namespace mirelto
