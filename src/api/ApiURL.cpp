#include "api/ApiURL.h"

#include <QUrl>

namespace mirelto::ApiURL {

namespace {

bool isAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// A URL that parses as it stands and has a host, in the form to send: an
// ASCII text exactly as typed (so escapes stay as written), anything else in
// its encoded form (UTF-8 escapes in the path, IDNA for the host).
std::optional<QString> parsed(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (isAscii(text))
        return text;
    return QString::fromLatin1(url.toEncoded());
}

// ASCII letters and digits, the URL path and query characters, and the
// punctuation that must survive so escapes and delimiters stay as they are.
bool allowed(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    static constexpr char extra[] = "!$&'()*+,-./:;=?@_~#%[]";
    for (char e : extra)
        if (e != '\0' && c == e)
            return true;
    return false;
}

} // namespace

std::optional<QString> make(const QString& input)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    if (auto url = parsed(text))
        return url;
    const QByteArray utf8 = text.toUtf8();
    QByteArray encoded;
    encoded.reserve(utf8.size() * 3);
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char c : utf8) {
        if (allowed(c)) {
            encoded += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += hex[b >> 4];
            encoded += hex[b & 0xF];
        }
    }
    return parsed(QString::fromLatin1(encoded));
}

std::vector<std::pair<QString, QString>> query(const QString& text)
{
    std::vector<std::pair<QString, QString>> out;
    const qsizetype q = text.indexOf(QLatin1Char('?'));
    if (q < 0)
        return out;
    QStringView rest = QStringView(text).sliced(q + 1);
    if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0)
        rest = rest.first(hash);
    for (QStringView piece : rest.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            out.emplace_back(piece.toString(), QString());
        else
            out.emplace_back(piece.first(eq).toString(), piece.sliced(eq + 1).toString());
    }
    return out;
}

} // namespace mirelto::ApiURL
