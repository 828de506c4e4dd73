/*
 * Interprets a received response: its media type, whether the body is text, the body as a string
 * and a readable status. The UTF-8 functions share one scanner, sequenceAt, whose sign tells them
 * how to go on: isUtf8 stops at the first fault, while decodeUtf8 replaces faults and continues.
 * isText trusts a declared Content-Type and looks at the bytes only when there is none.
 */
#include "api/ApiResponse.h"

#include "platform/PlainText.h"

#include <algorithm>
#include <map>

namespace mirelto {

namespace {

// Each word (run of letters) with its first letter upper-case and the rest
// lower-case.
QString capitalised(const QString& phrase)
{
    QString out = phrase;
    bool start = true;
    for (QChar& c : out) {
        // Anything but a letter starts a new word, so "Non-Authoritative" keeps both capitals,
        // while "OK" becomes "Ok" and "URI Too Long" becomes "Uri Too Long".
        if (c.isLetter()) {
            c = start ? c.toUpper() : c.toLower();
            start = false;
        } else {
            start = true;
        }
    }
    return out;
}

} // namespace

namespace {

// The UTF-8 sequence at `i`: its length when it is whole and valid, else
// minus the length of its longest valid beginning (at least 1), and 0 when
// the bytes end inside a sequence that is valid so far.
qsizetype sequenceAt(const unsigned char* p, qsizetype n, qsizetype i)
{
    // The caller guarantees i < n; only the later bytes are checked against the end.
    const unsigned char b = p[i];
    if (b < 0x80)
        return 1;
    int length;
    // The range for the second byte, narrowed below for four lead bytes; third and fourth bytes
    // take the full 0x80 to 0xBF.
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would encode a surrogate.
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        // After F0 a second byte below 90 would be overlong, and after F4 one above 8F would pass
        // U+10FFFF.
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        // A continuation byte without a lead, C0 or C1 (always overlong), or F5 and above.
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        if (i + k >= n)
            return 0;
        const unsigned char c = p[i + k];
        // The k bytes before this one were valid, and this one is left to be read again as a
        // possible start. E2 82 41 gives -2, so the 41 survives as "A"; E2 82 at the end of the
        // data gives 0 instead.
        if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF))
            return -k;
    }
    return length;
}

} // namespace

bool isUtf8(QByteArrayView bytes, bool cut)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype length = sequenceAt(p, n, i);
        // With `cut` set the bytes are the front of something longer, so an unfinished last
        // character is accepted. Empty input never gets here and counts as valid.
        if (length == 0)
            return cut;
        if (length < 0)
            return false;
        i += length;
    }
    return true;
}

QString decodeUtf8(QByteArrayView bytes)
{
    if (isUtf8(bytes))
        return QString::fromUtf8(bytes);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    // Enough for the whole result: no sequence gives more UTF-16 units than it has bytes, and each
    // replacement uses up at least one byte.
    out.reserve(n);
    // Start of the valid bytes that have not been appended yet.
    qsizetype run = 0;
    for (qsizetype i = 0; i < n;) {
        qsizetype length = sequenceAt(p, n, i);
        if (length > 0) {
            i += length;
            continue;
        }
        out += QString::fromUtf8(bytes.sliced(run, i - run));
        out += QChar::ReplacementCharacter;
        // Zero means an unfinished sequence at the end, so all that remains is covered by the one
        // replacement. Both branches move forward, which ends the loop.
        i += length == 0 ? n - i : -length;
        run = i;
    }
    out += QString::fromUtf8(bytes.sliced(run));
    return out;
}

QString httpReasonPhrase(int status)
{
    // RFC 9110, with the four codes of RFC 6585 that servers use widely.
    static const std::map<int, const char*> phrases = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Content Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {511, "Network Authentication Required"},
    };
    if (const auto it = phrases.find(status); it != phrases.end())
        return capitalised(QString::fromLatin1(it->second));
    // Codes not in the table are named by their class: 299 gives "Success" and 418 "Client Error".
    // The outer classes are open-ended, so 600 also reads "Server Error".
    const char* phrase = status < 200 ? "informational"
        : status < 300                ? "success"
        : status < 400                ? "redirected"
        : status < 500                ? "client error"
                                      : "server error";
    return capitalised(QString::fromLatin1(phrase));
}

QString ApiResponse::mime() const
{
    for (const auto& [name, value] : headers) {
        // The first Content-Type decides, even if its value is empty.
        if (name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) != 0)
            continue;
        QStringView type = value;
        if (const qsizetype semicolon = type.indexOf(QLatin1Char(';')); semicolon >= 0)
            type = type.first(semicolon);
        // Lower case here lets isText compare plainly: "Text/HTML; charset=utf-8" gives
        // "text/html".
        return trimBlanks(type).toString().toLower();
    }
    return {};
}

bool ApiResponse::isText() const
{
    const QString type = mime();
    if (!type.isEmpty()) {
        if (type.startsWith(QLatin1String("text/")))
            return true;
        static const char* const textual[] = {"json", "xml", "javascript", "x-www-form-urlencoded", "graphql", "yaml"};
        // Matches anywhere in the type, so "application/problem+json" and "image/svg+xml" count as
        // text. A declared type that matches nothing is binary whatever the bytes are.
        return std::any_of(std::begin(textual), std::end(textual),
                           [&](const char* s) { return type.contains(QLatin1String(s)); });
    }
    // The first 4096 bytes decide; a character that the limit cuts in two is
    // still a character, so only bytes that really are invalid make binary.
    constexpr qsizetype sniff = 4096;
    // The tail may be unfinished only when the body goes on past the limit; a shorter body that
    // ends inside a character is binary. An empty body without a type is text.
    return isUtf8(QByteArrayView(data).first(std::min(sniff, data.size())), data.size() > sniff);
}

// Does not ask isText: a binary body is returned too, with U+FFFD in place of invalid bytes.
QString ApiResponse::text() const { return decodeUtf8(data); }

QString ApiResponse::statusText() const
{
    // Zero and negative values are not HTTP codes and have no phrase to look up.
    if (status < 1)
        return QStringLiteral("ERR");
    return QString::number(status) + QLatin1Char(' ') + httpReasonPhrase(status);
}

bool operator==(const ApiResponse& a, const ApiResponse& b)
{
    // The header counts have to be equal before the loop, which indexes both lists up to the size
    // of the first.
    if (a.status != b.status || a.data != b.data || a.ms != b.ms || a.error != b.error || a.date != b.date
        || a.checks != b.checks || a.headers.size() != b.headers.size())
        return false;
    for (size_t i = 0; i < a.headers.size(); ++i)
        if (a.headers[i].first + a.headers[i].second != b.headers[i].first + b.headers[i].second)
            return false;
    return true;
}

} // namespace mirelto
