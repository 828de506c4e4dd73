/*
 * Turns text into digests and keyed hashes in hex, and makes random UUIDs, with hashing and
 * randomness both drawn from Crypto. Strings are converted to UTF-8 first, so results depend on
 * those bytes and not on QString's UTF-16 storage. A UUID batch calls the single maker repeatedly
 * and adjusts dashes and case on the finished text.
 */
#include "utilities/HashTool.h"

#include "platform/Crypto.h"

#include <algorithm>

namespace mirelto {

namespace HashTool {

KeyValueList all(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return {
        {QStringLiteral("MD5"), QString::fromLatin1(Crypto::md5(bytes).toHex())},
        {QStringLiteral("SHA-1"), QString::fromLatin1(Crypto::sha1(bytes).toHex())},
        {QStringLiteral("SHA-256"), QString::fromLatin1(Crypto::sha256(bytes).toHex())},
        {QStringLiteral("SHA-512"), QString::fromLatin1(Crypto::sha512(bytes).toHex())},
    };
}

QString hmacSHA256(const QString& text, const QString& key)
{
    return QString::fromLatin1(Crypto::hmacSha256(key.toUtf8(), text.toUtf8()).toHex());
}

} // namespace HashTool

namespace UUIDTool {

QString make()
{
    QByteArray b = Crypto::randomBytes(16);
    if (b.size() != 16)
        return {};
    // The low four bits stay random: 0xA7 becomes 0x47, so the third group starts with 4.
    b[6] = char((b[6] & 0x0F) | 0x40); // version 4
    // The low six bits stay random: 0xFF becomes 0xBF, so the fourth group starts with 8, 9, A or
    // B.
    b[8] = char((b[8] & 0x3F) | 0x80); // variant 10
    const QByteArray hex = b.toHex().toUpper();
    return QString::fromLatin1(hex.first(8) + '-' + hex.sliced(8, 4) + '-' + hex.sliced(12, 4) + '-'
                               + hex.sliced(16, 4) + '-' + hex.sliced(20));
}

QStringList batch(int count, bool uppercase, bool dashes)
{
    QStringList out;
    const int n = std::clamp(count, minimumCount, maximumCount);
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        QString u = make();
        // When the random source fails, the batch stops and returns the UUIDs made so far,
        // possibly none.
        if (u.isEmpty())
            break;
        if (!dashes)
            u.remove(QLatin1Char('-'));
        out.append(uppercase ? u : u.toLower());
    }
    return out;
}

} // namespace UUIDTool

} // namespace mirelto
