#pragma once

#include "platform/HTTPEngine.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace mirelto {

class JSONValue;

// The signed-in user as the service describes it.
struct AccountUser {
    qint64 id = 0;
    QString email;
    QString name;
    bool twoFactor = false;

    bool operator==(const AccountUser&) const = default;

    // The cached form: one object with exactly these four keys.
    JSONValue json() const;
    // None unless all four keys are there with their types.
    static std::optional<AccountUser> fromJson(const JSONValue& value);
};

// One session of the account.
struct AccountSession {
    QString id;
    QString device;
    QString platform;
    QDateTime lastUsed;
    // The session whose token this computer holds.
    bool current = false;

    bool operator==(const AccountSession&) const = default;
};

// One registered device key of the account.
struct AccountDeviceKey {
    qint64 id = 0;
    QString deviceId;
    QString name;
    // Standard Base64 of the raw 32-byte public keys.
    QString encKey;
    QString signKey;
    QDateTime lastSeen;

    bool operator==(const AccountDeviceKey&) const = default;
};

// A share this account sent, as the service lists it. Equal when id, views
// and revoked are.
struct SentShare {
    struct Recipient {
        QString email;
        std::optional<QDateTime> opened;
        bool operator==(const Recipient&) const = default;
    };
    QString id;
    QString kind;
    QString mode;
    QDateTime created;
    QDateTime expires;
    qint64 views = 0;
    std::optional<qint64> maxViews;
    bool revoked = false;
    bool expired = false;
    std::vector<Recipient> recipients;

    bool operator==(const SentShare& other) const
    {
        return id == other.id && views == other.views && revoked == other.revoked;
    }
};

// A share this account received.
struct InboxShare {
    QString id;
    QString kind;
    QString from;
    QDateTime created;
    QDateTime expires;
    std::optional<QDateTime> opened;
    bool usedUp = false;

    bool operator==(const InboxShare&) const = default;
};

// A failure of the account and sharing layer: the service's refusal, or one
// of the client's own codes ("insecure", "bad_response", "http_<status>",
// "keyring"). `message` is what the user is shown.
struct AccountError : std::exception {
    QString code;
    QString message;

    AccountError(QString c, QString m) : code(std::move(c)), message(std::move(m)) {}
    const char* what() const noexcept override { return "account error"; }
};

// The request never got an answer from the service: no network, a time-out,
// a TLS failure, a reply too large.
struct TransportError : std::exception {
    HTTPError error = HTTPError::other;
    QString message;

    TransportError(HTTPError e, QString m) : error(e), message(std::move(m)) {}
    const char* what() const noexcept override { return "transport error"; }
};

} // namespace mirelto
