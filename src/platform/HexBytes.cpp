/*
 * Turns bytes into lower-case hexadecimal digit pairs, high half first, either as a list or as one
 * string.
 */
#include "platform/HexBytes.h"

namespace mirelto::HexBytes {

namespace {
constexpr char digits[] = "0123456789abcdef";
}

QStringList texts(QByteArrayView bytes)
{
    QStringList out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Plain char may be signed, and a negative value would index outside `digits`. Byte 0xA7
        // gives 10 and 7, so "a7".
        const auto b = static_cast<unsigned char>(c);
        const QChar pair[2] = {QLatin1Char(digits[b >> 4]), QLatin1Char(digits[b & 15])};
        out.append(QString(pair, 2));
    }
    return out;
}

QString text(QByteArrayView bytes)
{
    QString out(bytes.size() * 2, Qt::Uninitialized);
    QChar* p = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = QLatin1Char(digits[b >> 4]);
        *p++ = QLatin1Char(digits[b & 15]);
    }
    return out;
}

} // namespace mirelto::HexBytes
