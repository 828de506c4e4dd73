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
    const qsizetype n = bytes.size();
    const qsizetype rest = n % 3;
    const qsizetype length = n / 3 * 4 + (rest == 0 ? 0 : pad ? 4 : rest + 1);
    QByteArray out(length, Qt::Uninitialized);
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype whole = n - rest;
    for (qsizetype i = 0; i < whole; i += 3) {
        const quint32 v = (quint32(p[i]) << 16) | (quint32(p[i + 1]) << 8) | p[i + 2];
        *o++ = alphabet[(v >> 18) & 63];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
        *o++ = alphabet[v & 63];
    }
    if (rest > 0) {
        const quint32 v = (quint32(p[whole]) << 16) | (rest == 2 ? quint32(p[whole + 1]) << 8 : 0);
        *o++ = alphabet[(v >> 18) & 63];
        *o++ = alphabet[(v >> 12) & 63];
        if (rest == 2)
            *o++ = alphabet[(v >> 6) & 63];
        if (pad) {
            *o++ = '=';
            if (rest == 1)
                *o++ = '=';
        }
    }
    return out;
}

// Decodes unpadded groups; any character outside the alphabet fails.
std::optional<QByteArray> decodeWith(QByteArrayView text, const Table& table)
{
    const qsizetype n = text.size();
    if (n % 4 == 1)
        return std::nullopt;
    QByteArray out(n / 4 * 3 + (n % 4 == 0 ? 0 : n % 4 - 1), Qt::Uninitialized);
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype whole = n - n % 4;
    for (qsizetype i = 0; i < whole; i += 4) {
        const int a = table[p[i]], b = table[p[i + 1]], c = table[p[i + 2]], d = table[p[i + 3]];
        if ((a | b | c | d) < 0)
            return std::nullopt;
        const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | quint32(d);
        *o++ = char(v >> 16);
        *o++ = char((v >> 8) & 0xFF);
        *o++ = char(v & 0xFF);
    }
    quint32 acc = 0;
    int bits = 0;
    for (qsizetype i = whole; i < n; ++i) {
        const int v = table[p[i]];
        if (v < 0)
            return std::nullopt;
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *o++ = char((acc >> bits) & 0xFF);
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
