#include "platform/Base64.h"

#include <array>

namespace mirelto::Base64 {

namespace {

constexpr char standardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char urlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using Table = std::array<signed char, 256>;

constexpr Table makeTable(const char* alphabet)
{
    Table table{};
    for (auto& v : table)
        v = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return table;
}

constexpr Table standardTable = makeTable(standardAlphabet);
constexpr Table urlTable = makeTable(urlAlphabet);

QByteArray encodeWith(QByteArrayView bytes, const char* alphabet, bool pad)
{
    QByteArray out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    for (; i + 3 <= n; i += 3) {
        const quint32 v = (quint32(p[i]) << 16) | (quint32(p[i + 1]) << 8) | p[i + 2];
        out.append(alphabet[(v >> 18) & 63]);
        out.append(alphabet[(v >> 12) & 63]);
        out.append(alphabet[(v >> 6) & 63]);
        out.append(alphabet[v & 63]);
    }
    const qsizetype rest = n - i;
    if (rest == 1) {
        const quint32 v = quint32(p[i]) << 16;
        out.append(alphabet[(v >> 18) & 63]);
        out.append(alphabet[(v >> 12) & 63]);
        if (pad)
            out.append("==");
    } else if (rest == 2) {
        const quint32 v = (quint32(p[i]) << 16) | (quint32(p[i + 1]) << 8);
        out.append(alphabet[(v >> 18) & 63]);
        out.append(alphabet[(v >> 12) & 63]);
        out.append(alphabet[(v >> 6) & 63]);
        if (pad)
            out.append('=');
    }
    return out;
}

// Decodes unpadded groups; `text` holds only alphabet characters here.
std::optional<QByteArray> decodeWith(QByteArrayView text, const Table& table)
{
    const qsizetype n = text.size();
    if (n % 4 == 1)
        return std::nullopt;
    QByteArray out;
    out.reserve(n / 4 * 3 + 2);
    quint32 acc = 0;
    int bits = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const signed char v = table[static_cast<unsigned char>(text[i])];
        if (v < 0)
            return std::nullopt;
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(static_cast<char>((acc >> bits) & 0xff));
        }
    }
    return out;
}

qsizetype paddingOf(QByteArrayView text)
{
    qsizetype padding = 0;
    while (padding < text.size() && padding < 3 && text[text.size() - 1 - padding] == '=')
        ++padding;
    return padding;
}

} // namespace

QByteArray encode(QByteArrayView bytes)
{
    return encodeWith(bytes, standardAlphabet, true);
}

std::optional<QByteArray> decode(QByteArrayView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    const qsizetype padding = paddingOf(text);
    if (padding > 2)
        return std::nullopt;
    return decodeWith(text.first(text.size() - padding), standardTable);
}

QByteArray encodeUrl(QByteArrayView bytes, bool pad)
{
    return encodeWith(bytes, urlAlphabet, pad);
}

std::optional<QByteArray> decodeUrl(QByteArrayView text)
{
    const qsizetype padding = paddingOf(text);
    if (padding > 2 || (padding > 0 && text.size() % 4 != 0))
        return std::nullopt;
    return decodeWith(text.first(text.size() - padding), urlTable);
}

} // namespace mirelto::Base64
