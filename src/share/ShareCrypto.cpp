/*
 * Encrypts a payload under a fresh random key, signs the ciphertext, and hands that key on either
 * wrapped for a recipient's X25519 key or inside a link. The kind is bound into both the
 * encryption and the signature, so the reading side must pass the same one. Opening doesn't check
 * the signature: a caller that relies on who signed has to verify as well. Failures are thrown,
 * except that verification answers false and link parsing answers an empty optional.
 */
#include "share/ShareCrypto.h"

#include "account/AccountRecords.h"
#include "localisation/L10n.h"
#include "platform/Base64.h"

#include <QMutex>

namespace mirelto::ShareCrypto {

namespace {

// Goes into the authenticated data and the signed bytes: with one character changed, existing
// shares neither open nor verify.
constexpr char shareLabel[] = "mirelto-share-v1|";
constexpr char wrapLabel[] = "mirelto-share-v1 wrap";

// Held while a test source runs, so that source must not draw random bytes here or replace itself:
// the mutex isn't recursive.
QMutex randomLock;
std::function<QByteArray(qsizetype)>& randomSource()
{
    static std::function<QByteArray(qsizetype)> source;
    return source;
}

QByteArray random(qsizetype count)
{
    {
        // The inner scope frees the lock before the system generator is asked.
        QMutexLocker lock(&randomLock);
        if (randomSource())
            return randomSource()(count);
    }
    QByteArray bytes = Crypto::randomBytes(count);
    if (bytes.size() != count)
        throw ShareCryptoError(ShareCryptoError::Kind::failure,
                               L10n::tr("The system's random generator failed.",
                                        "Системный генератор случайных чисел дал сбой."));
    return bytes;
}

ShareCryptoError failure()
{
    return ShareCryptoError(ShareCryptoError::Kind::failure,
                            L10n::tr("Encryption failed.", "Ошибка шифрования."));
}

ShareCryptoError authentication()
{
    return ShareCryptoError(ShareCryptoError::Kind::authentication,
                            L10n::tr("The share cannot be decrypted: the key does not fit or the data was altered.",
                                     "Не удалось расшифровать: ключ не подходит или данные изменены."));
}

ShareCryptoError invalidKey()
{
    return ShareCryptoError(ShareCryptoError::Kind::invalidKey,
                            L10n::tr("The public key is not a usable encryption key.",
                                     "Открытый ключ непригоден для шифрования."));
}

// A 12-byte nonce, the ciphertext and its tag: the combined form of both the
// blob and the wrapped key's tail.
QByteArray sealCombined(QByteArrayView key, QByteArrayView plaintext, QByteArrayView aad)
{
    // A new nonce on each call, because two messages under one key and nonce would reveal how
    // their plaintexts differ.
    const QByteArray nonce = random(Crypto::aeadNonceSize);
    std::optional<QByteArray> sealed = Crypto::chachaSeal(key, nonce, plaintext, aad);
    if (!sealed)
        throw failure();
    return nonce + *sealed;
}

QByteArray openCombined(QByteArrayView key, QByteArrayView combined, QByteArrayView aad)
{
    // Must come before the slicing below, which needs that many bytes. An empty plaintext gives
    // exactly this size and passes.
    if (combined.size() < Crypto::aeadNonceSize + Crypto::aeadTagSize)
        throw ShareCryptoError(ShareCryptoError::Kind::parameterSize,
                               L10n::tr("The share's data is too short.", "Данные общего элемента слишком короткие."));
    std::optional<QByteArray> plain =
        Crypto::chachaOpen(key, combined.first(Crypto::aeadNonceSize), combined.sliced(Crypto::aeadNonceSize), aad);
    if (!plain)
        throw authentication();
    return std::move(*plain);
}

QByteArray wrapKey(QByteArrayView sharedSecret, QByteArrayView salt)
{
    // The raw shared secret isn't evenly distributed, so it is hashed into a key; the salt ties
    // that key to both public keys.
    std::optional<QByteArray> key = Crypto::hkdfSha256(sharedSecret, salt, QByteArrayView(wrapLabel), 32);
    if (!key)
        throw failure();
    return std::move(*key);
}

bool idCharacter(char32_t c)
{
    // Letters and digits of any script, unlike the ASCII-only test for an id typed without a link.
    return QChar::isLetterOrNumber(c) || c == U'-' || c == U'_';
}

bool bareIdCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

} // namespace

void setRandomSourceForTesting(std::function<QByteArray(qsizetype)> source)
{
    QMutexLocker lock(&randomLock);
    randomSource() = std::move(source);
}

QByteArray associatedData(const QString& kind)
{
    return QByteArray(shareLabel) + kind.toUtf8();
}

Sealed seal(const QByteArray& payload, const QString& kind, const Crypto::Ed25519PrivateKey& signer)
{
    Sealed out;
    // The content key is drawn before the nonce; a test source with fixed bytes depends on this
    // order.
    out.key = random(keySize);
    out.blob = sealCombined(out.key, payload, associatedData(kind));
    std::optional<QByteArray> signature = signer.sign(signedBytes(out.blob, kind));
    if (!signature)
        throw failure();
    out.signature = std::move(*signature);
    return out;
}

QByteArray signedBytes(const QByteArray& blob, const QString& kind)
{
    // The hash has a fixed length and stands last, so the kind's end is unambiguous even if it
    // contains "|".
    return associatedData(kind) + '|' + Crypto::sha256(blob);
}

bool verify(const QByteArray& signPublicKey, const QByteArray& blob, const QString& kind, const QByteArray& signature)
{
    return signPublicKey.size() == 32 && signature.size() == 64 &&
           Crypto::ed25519Verify(signPublicKey, signedBytes(blob, kind), signature);
}

QByteArray open(const QByteArray& blob, const QString& kind, const QByteArray& key)
{
    if (key.size() != keySize)
        throw authentication();
    return openCombined(key, blob, associatedData(kind));
}

QByteArray wrap(const QByteArray& key, const QString& recipientEncKey)
{
    const std::optional<QByteArray> recipient = Base64::decode(recipientEncKey.toLatin1());
    if (!recipient)
        throw AccountError(QStringLiteral("bad_key"), QStringLiteral("Bad key"));
    if (recipient->size() != 32)
        throw invalidKey();
    // A key pair for this one wrap. Its private half is dropped on return, so the sender can't
    // unwrap the result later.
    const std::optional<Crypto::X25519PrivateKey> ephemeral = Crypto::X25519PrivateKey::fromRaw(random(32));
    if (!ephemeral)
        throw failure();
    const std::optional<QByteArray> secret = ephemeral->agree(*recipient);
    if (!secret)
        throw invalidKey();
    const QByteArray ephemeralPublic = ephemeral->publicKey();
    // Ephemeral key first, then the recipient's: unwrapping rebuilds the same order, and the salt
    // also serves as associated data.
    const QByteArray salt = ephemeralPublic + *recipient;
    // 32 bytes of public key, 12 of nonce, the encrypted key and a 16-byte tag: 92 bytes for a
    // 32-byte key.
    return ephemeralPublic + sealCombined(wrapKey(*secret, salt), key, salt);
}

QByteArray unwrap(const QByteArray& wrapped, const Crypto::X25519PrivateKey& own)
{
    if (wrapped.size() != wrappedSize)
        throw AccountError(QStringLiteral("bad_key"), QStringLiteral("Bad wrapped key"));
    const QByteArray ephemeral = wrapped.first(32);
    const std::optional<QByteArray> secret = own.agree(ephemeral);
    if (!secret)
        throw invalidKey();
    // With another recipient's private key both secret and salt differ, so the mismatch surfaces
    // as an authentication error on opening.
    const QByteArray salt = ephemeral + own.publicKey();
    return openCombined(wrapKey(*secret, salt), QByteArrayView(wrapped).sliced(32), salt);
}

QString link(const QString& id, const QByteArray& key)
{
    return QStringLiteral("mirelto://share/") + id + u'#' + QString::fromLatin1(Base64::encodeUrl(key));
}

std::optional<ParsedLink> parseLink(const QString& input)
{
    const QString text = input.trimmed();
    // Searched for anywhere, so whatever scheme or host precedes it doesn't matter.
    const qsizetype at = text.indexOf(QLatin1StringView("share/"));
    if (at < 0) {
        if (text.size() == 22 && std::all_of(text.begin(), text.end(), bareIdCharacter))
            return ParsedLink{text, std::nullopt};
        return std::nullopt;
    }
    const QStringView rest = QStringView(text).sliced(at + 6);
    QStringView idPart;
    QStringView keyPart;
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        idPart = rest.first(hash);
        keyPart = rest.sliced(hash + 1);
        // Empty pieces are dropped, so a lone key piece is read as the id.
        if (idPart.isEmpty()) {
            idPart = keyPart;
            keyPart = {};
        }
    } else {
        idPart = rest;
    }
    if (idPart.isEmpty())
        return std::nullopt;

    // Counted in characters, as the id is compared.
    qsizetype end = 0;
    // Counts code points while `end` counts UTF-16 units: a letter stored as a surrogate pair adds
    // 1 here and 2 there.
    int characters = 0;
    while (end < idPart.size()) {
        char32_t c = idPart[end].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && end + 1 < idPart.size() && idPart[end + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(idPart[end], idPart[end + 1]);
            width = 2;
        }
        // The first other character ends the id, so "?x=1" after 22 good characters is dropped.
        if (!idCharacter(c))
            break;
        end += width;
        ++characters;
    }
    if (characters != 22)
        return std::nullopt;
    ParsedLink parsed{idPart.first(end).toString(), std::nullopt};
    if (!keyPart.isEmpty()) {
        QString standard = keyPart.toString();
        standard.replace(u'-', u'+').replace(u'_', u'/');
        // Puts back the padding that decoding expects: 32 bytes encode to 43 characters, which
        // gain one "=".
        while (standard.size() % 4 != 0)
            standard += u'=';
        const QByteArray latin = standard.toLatin1();
        // Latin-1 conversion replaces characters it can't hold, so only a key that survives the
        // round trip is decoded.
        if (latin.size() == standard.size() && QString::fromLatin1(latin) == standard) {
            // A key that is damaged or of the wrong size doesn't reject the link: the id is
            // returned without a key.
            if (std::optional<QByteArray> key = Base64::decode(latin); key && key->size() == keySize)
                parsed.key = std::move(*key);
        }
    }
    return parsed;
}

} // namespace mirelto::ShareCrypto
