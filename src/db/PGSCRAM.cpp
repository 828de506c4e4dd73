/*
 * Carries out the client's side of a SCRAM login with SHA-256, proving the password without
 * sending it. The calls have a fixed order: make draws the nonce, clientFirstBare builds the
 * opening message, clientFinal answers the server's challenge, and verifyFinal checks the server's
 * own proof. clientFinal leaves the expected server signature in the object, so one object serves
 * the whole exchange.
 */
#include "db/PGSCRAM.h"

#include "localisation/FeatureStrings.h"
#include "platform/Base64.h"
#include "platform/Crypto.h"
#include "platform/Decimal.h"

#include <limits>

namespace mirelto {

namespace {

constexpr qsizetype nonceBytes = 18;
// The salting loop asks whether to stop once per this many rounds.
constexpr qint64 stopCheckEvery = 64;

DBError unexpected()
{
    return {BL::t("Unexpected SCRAM message from the server", "Неожиданное сообщение SCRAM от сервера")};
}

QByteArray xorBytes(QByteArray a, const QByteArray& b)
{
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
        a[i] = char(a[i] ^ b[i]);
    return a;
}

} // namespace

PGSCRAM PGSCRAM::make(const QString& password)
{
    PGSCRAM scram;
    scram.password = password;
    // 18 bytes fill Base64 groups exactly, giving 24 characters without padding. The alphabet has
    // no comma, which would split the message.
    scram.clientNonce = QString::fromLatin1(Base64::encode(Crypto::randomBytes(nonceBytes)));
    return scram;
}

QString PGSCRAM::clientFirstBare() const
{
    QString name = user;
    // The equals sign is escaped first; the other way round, the "=2C" made from a comma would be
    // escaped again. "a,b=c" becomes "a=2Cb=3Dc".
    name.replace(QLatin1Char('='), QStringLiteral("=3D")).replace(QLatin1Char(','), QStringLiteral("=2C"));
    return QStringLiteral("n=") + name + QStringLiteral(",r=") + clientNonce;
}

QMap<QString, QString> PGSCRAM::attributes(const QString& message)
{
    QMap<QString, QString> out;
    for (const QString& piece : message.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Cuts at the first equals sign only, so Base64 padding stays in the value. When a name
        // repeats, the last value wins.
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        out.insert(piece.left(eq), piece.mid(eq + 1));
    }
    return out;
}

// PBKDF2 with HMAC-SHA-256 for a single block of 32 bytes. Gives nothing only when stop says so,
// which is first asked in round 64.
std::optional<QByteArray> PGSCRAM::hi(const QByteArray& password, const QByteArray& salt, qint64 iterations,
                                      const std::function<bool()>& stop)
{
    // The length is given because the block number starts with zero bytes, which would end a C
    // string.
    QByteArray u = Crypto::hmacSha256(password, salt + QByteArray("\0\0\0\1", 4));
    QByteArray result = u;
    for (qint64 i = 2; i <= iterations; ++i) {
        if (stop && i % stopCheckEvery == 0 && stop())
            return std::nullopt;
        u = Crypto::hmacSha256(password, u);
        result = xorBytes(std::move(result), u);
    }
    return result;
}

DBResult<QString> PGSCRAM::clientFinal(const QString& serverFirst, const std::function<std::optional<DBError>()>& stop)
{
    const QMap<QString, QString> attrs = attributes(serverFirst);
    const auto nonce = attrs.constFind(QStringLiteral("r"));
    const auto saltText = attrs.constFind(QStringLiteral("s"));
    const auto count = attrs.constFind(QStringLiteral("i"));
    // The server must extend this client's nonce; another start means the reply does not belong to
    // this exchange.
    if (nonce == attrs.cend() || !nonce->startsWith(clientNonce) || saltText == attrs.cend() || count == attrs.cend())
        return unexpected();
    const auto salt = Base64::decode(saltText->toUtf8());
    const auto iterations = strictDecimal(*count);
    if (!salt || !iterations || *iterations < 1)
        return unexpected();

    std::optional<DBError> stoppedBy;
    const auto salted = hi(password.toUtf8(), *salt, *iterations, [&] {
        if (stop)
            stoppedBy = stop();
        return stoppedBy.has_value();
    });
    // hi() gives nothing only after stop has set stoppedBy, so the error is there to return.
    if (!salted)
        return *stoppedBy;

    const QByteArray clientKey = Crypto::hmacSha256(*salted, "Client Key");
    const QByteArray storedKey = Crypto::sha256(clientKey);
    const QString withoutProof = QStringLiteral("c=biws,r=") + *nonce;
    // Both sides sign this exact text, so serverFirst goes in as received and not rebuilt from its
    // attributes.
    authMessage = clientFirstBare() + QLatin1Char(',') + serverFirst + QLatin1Char(',') + withoutProof;
    const QByteArray auth = authMessage.toUtf8();
    // The server, which knows storedKey, can undo the XOR and hash the result to check it.
    const QByteArray proof = xorBytes(clientKey, Crypto::hmacSha256(storedKey, auth));
    const QByteArray serverKey = Crypto::hmacSha256(*salted, "Server Key");
    serverSignature = Crypto::hmacSha256(serverKey, auth);
    return withoutProof + QStringLiteral(",p=") + QString::fromLatin1(Base64::encode(proof));
}

bool PGSCRAM::verifyFinal(const QString& serverFinal) const
{
    const QMap<QString, QString> attrs = attributes(serverFinal);
    const auto v = attrs.constFind(QStringLiteral("v"));
    // The signature is empty until clientFinal has succeeded, so a final message that comes too
    // early is refused.
    if (v == attrs.cend() || serverSignature.isEmpty())
        return false;
    const auto signature = Base64::decode(v->toUtf8());
    return signature && signature->size() == serverSignature.size() && Crypto::equalSecrets(*signature, serverSignature);
}

} // namespace mirelto
