/*
 * Spells each byte as its own two-digit lowercase hex string, so 0x0A becomes "0a" and empty input
 * gives an empty list.
 */
#include "backend/HexBytes.h"

namespace mirelto::HexBytes {

QStringList texts(QByteArrayView bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    QStringList out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // A signed char of 0xFF would otherwise shift to -1 and index before the table.
        const auto b = static_cast<unsigned char>(c);
        const QChar pair[2] = {QLatin1Char(digits[b >> 4]), QLatin1Char(digits[b & 15])};
        out.append(QString(pair, 2));
    }
    return out;
}

} // namespace mirelto::HexBytes
