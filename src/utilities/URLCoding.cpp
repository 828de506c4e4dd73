/*
 * Percent-encodes text, decodes it again, and takes the query of a URL apart into names and
 * values. The coding works on UTF-8 bytes, so a character beyond ASCII becomes several escapes.
 * decode() is strict and gives no text for a bad escape or bytes that are not UTF-8, which
 * output() turns into an error result. queryItems() goes through decodeLoosely() instead, so one
 * broken escape does not cost the whole list.
 */
#include "utilities/URLCoding.h"

#include "localisation/FeatureStrings.h"
#include "utilities/UTF8.h"

namespace mirelto::URLCoding {

namespace {

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Percent-decoding that keeps what it cannot read, for query items.
QString decodeLoosely(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // Both digits must lie inside the text, so "%4" at the end and "%zz" are copied as they
        // stand, while "%41" becomes "A".
        if (utf8[i] == '%' && i + 2 < utf8.size() && hexValue(utf8[i + 1]) >= 0 && hexValue(utf8[i + 2]) >= 0) {
            bytes.append(char(hexValue(utf8[i + 1]) * 16 + hexValue(utf8[i + 2])));
            i += 2;
        } else {
            bytes.append(utf8[i]);
        }
    }
    // Bytes that are not UTF-8 turn into replacement characters here rather than failing.
    return QString::fromUtf8(bytes);
}

} // namespace

bool isUnreserved(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

QString encode(QStringView text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        // The unsigned value keeps the shift below within 0 to 15: "é" is C3 A9 and comes out as
        // "%C3%A9".
        const auto b = static_cast<unsigned char>(c);
        if (isUnreserved(b)) {
            out.append(QLatin1Char(c));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(digits[b >> 4]));
            out.append(QLatin1Char(digits[b & 15]));
        }
    }
    return out;
}

std::optional<QString> decode(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // A plus is replaced in the same pass that reads escapes, so "%2B" still yields a real
        // plus.
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%') {
            if (i + 2 >= utf8.size() || hexValue(utf8[i + 1]) < 0 || hexValue(utf8[i + 2]) < 0)
                return std::nullopt;
            bytes.append(char(hexValue(utf8[i + 1]) * 16 + hexValue(utf8[i + 2])));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    return UTF8::strict(bytes);
}

KeyValueList queryItems(QStringView text)
{
    // RFC 3986, appendix B: the query runs from the first "?" to the first
    // "#" after it; a "#" before any "?" leaves no query.
    const QStringView trimmed = text.trimmed();
    const qsizetype hash = trimmed.indexOf(u'#');
    const QStringView beforeFragment = hash < 0 ? trimmed : trimmed.first(hash);
    const qsizetype question = beforeFragment.indexOf(u'?');
    if (question < 0)
        return {};
    KeyValueList items;
    // Splitting comes before decoding, so "%26" or "%3D" inside a value cannot start a new item or
    // end a name. Empty pieces are dropped: "a=1&&b" gives a with 1 and b with no value.
    for (QStringView item : beforeFragment.sliced(question + 1).split(u'&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            items.append({decodeLoosely(item), QString()});
        else
            items.append({decodeLoosely(item.first(eq)), decodeLoosely(item.sliced(eq + 1))});
    }
    return items;
}

UtilityResult output(const QString& input, bool decoding, const QString& lang)
{
    if (!decoding)
        return {encode(input), false};
    if (auto text = decode(input))
        return {*text, false};
    return {BL::t(lang, "Not valid percent-encoding", "Некорректное процентное кодирование"), true};
}

UtilityResult output(const QString& input, bool decoding)
{
    return output(input, decoding, L10n::lang());
}

} // namespace mirelto::URLCoding
