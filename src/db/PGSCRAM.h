#pragma once

#include "db/DBDriver.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace mirelto {

// One SCRAM-SHA-256 exchange of a PostgreSQL login (RFC 5802, RFC 7677).
struct PGSCRAM {
    // Empty: the server takes the user from the startup message.
    QString user;
    QString password;
    // 18 random bytes in standard Base64.
    QString clientNonce;
    QByteArray serverSignature;
    QString authMessage;

    // A new exchange with a fresh nonce.
    static PGSCRAM make(const QString& password);

    // "n=" user ",r=" nonce, with "=" and "," escaped in the user.
    QString clientFirstBare() const;
    // "n,," and the bare message.
    QString clientFirst() const { return QStringLiteral("n,,") + clientFirstBare(); }

    // Checks the server-first message and gives the client-final message;
    // keeps the expected server signature. `stop` is asked during the
    // salting loop and ends it with its error.
    DBResult<QString> clientFinal(const QString& serverFirst, const std::function<std::optional<DBError>()>& stop = {});
    // Whether a server-final message proves the server knew the password.
    bool verifyFinal(const QString& serverFinal) const;

    static QMap<QString, QString> attributes(const QString& message);
    // PBKDF2-HMAC-SHA-256, one 32-byte block; none when `stop` ended it.
    static std::optional<QByteArray> hi(const QByteArray& password, const QByteArray& salt, qint64 iterations,
                                        const std::function<bool()>& stop = {});
};

} // namespace mirelto
