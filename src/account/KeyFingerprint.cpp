/*
 * Hashes the two decoded keys, encryption key first, into a short code; swapping them changes it.
 */
#include "account/KeyFingerprint.h"

#include "platform/Base64.h"
#include "platform/Crypto.h"

namespace mirelto {

QString keyFingerprint(const QString& encKey, const QString& signKey)
{
    auto bytes = [](const QString& text) {
        const QByteArray latin = text.toLatin1();
        // toLatin1() replaces characters it cannot hold, so the round trip exposes them before
        // decoding.
        if (latin.size() != text.size() || QString::fromLatin1(latin) != text)
            return QByteArray();
        return Base64::decode(latin).value_or(QByteArray());
    };
    const QByteArray hex = Crypto::sha256(bytes(encKey) + bytes(signKey)).first(16).toHex().toUpper();
    QString out;
    // 32 hex digits and 7 spaces.
    out.reserve(39);
    for (int i = 0; i < 32; i += 4) {
        if (i)
            out += u' ';
        out += QString::fromLatin1(hex.mid(i, 4));
    }
    return out;
}

} // namespace mirelto
