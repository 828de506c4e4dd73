/*
 * Turns an edited request and a set of variables into what the HTTP engine sends. The work runs in
 * two stages: prepare resolves variables and adds authentication and a default content type, then
 * urlRequest checks the result, joins repeated headers and produces the body bytes. Multipart
 * bodies are assembled only in the second stage, since that is where files are read. Failures come
 * back as an ApiBuildError value holding the offending text, and the first one found ends the
 * build. Headers entered in the request take precedence over the generated Authorization and
 * Content-Type.
 */
#include "api/ApiBuilder.h"

#include "platform/PlainText.h"
#include "api/ApiURL.h"
#include "api/TestData.h"
#include "localisation/L10n.h"
#include "platform/Base64.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace mirelto {

namespace {

// Generated headers are added only when this returns false, which is how a header typed by the
// user wins over a default, whatever its case.
bool hasHeader(const std::vector<std::pair<QString, QString>>& headers, QStringView name)
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Decides by Unicode category rather than by ASCII range, so "é" and "я" stay readable while a
// space, "&", "%" or "€" gets encoded. It takes a whole code point, so surrogate pairs must be
// combined before the call.
bool keptAsIs(char32_t c)
{
    if (c == U'-' || c == U'.' || c == U'_' || c == U'~')
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// "~" or "~/…" from the home folder; other paths as they are.
QString expandHome(const QString& path)
{
    if (path == u"~")
        return QDir::homePath();
    // Dropping only the "~" keeps the slash that joins the two halves. A form such as "~name/x"
    // does not match and stays unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// Quotes and line breaks as HTML form encoding writes them, so a name cannot
// close its quotes or start a header line of its own.
QByteArray dispositionText(const QString& text)
{
    QByteArray out = text.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

QString fileNameOf(const QString& path)
{
    // Trailing slashes go first, so "/a/b/" gives "b" rather than an empty name. The size test
    // leaves a lone "/" in place, and its name is then empty. Without a slash, lastIndexOf gives
    // -1 and the whole text is returned.
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString ApiBuildError::description() const
{
    switch (kind) {
    case Kind::badURL:
        return L10n::tr(L10nText::of("Invalid URL: {1}", subject), L10nText::of("Недопустимый URL: {1}", subject));
    case Kind::file:
        return L10n::tr(L10nText::of("Cannot read file: {1}", subject),
                        L10nText::of("Не удалось прочитать файл: {1}", subject));
    case Kind::method:
        return L10n::tr(L10nText::of("Invalid method: {1}", subject),
                        L10nText::of("Недопустимый метод: {1}", subject));
    case Kind::header:
        return L10n::tr(L10nText::of("Invalid header: {1}", subject),
                        L10nText::of("Недопустимый заголовок: {1}", subject));
    }
    return {};
}

namespace ApiBuilder {

QString encode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    static constexpr char hex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        // A character outside the basic plane takes two UTF-16 units; they are classified and
        // encoded together, because half a pair has no UTF-8 form.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        } else if (text[i].isSurrogate()) {
            // Discards what was built so far and hands back the input, so the result is never half
            // encoded.
            return text;
        }
        if (keptAsIs(c)) {
            out += QStringView(text).sliced(i, units);
        } else {
            for (char b : QStringView(text).sliced(i, units).toUtf8()) {
                out += QLatin1Char('%');
                // The cast matters where char is signed: a byte above 0x7F would otherwise give a
                // negative index. A space, 0x20, has the halves 2 and 0 and becomes "%20".
                out += QLatin1Char(hex[static_cast<unsigned char>(b) >> 4]);
                out += QLatin1Char(hex[static_cast<unsigned char>(b) & 0xF]);
            }
        }
        // The loop adds one by itself; this skips the second unit of a pair.
        i += units - 1;
    }
    return out;
}

QString mime(const QString& path)
{
    const QString name = fileNameOf(path);
    // Only the last extension of the file name counts, so a dot in a folder name has no effect.
    // "photo.JPG" gives "jpg" and image/jpeg, while "a.tar.gz" gives "gz", which is not in the
    // table, and falls through to the general binary type.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    static const std::pair<const char*, const char*> types[] = {
        {"png", "image/png"},       {"jpg", "image/jpeg"},   {"jpeg", "image/jpeg"},     {"gif", "image/gif"},
        {"webp", "image/webp"},     {"heic", "image/heic"},  {"pdf", "application/pdf"}, {"json", "application/json"},
        {"txt", "text/plain"},      {"csv", "text/csv"},     {"mp4", "video/mp4"},       {"zip", "application/zip"},
    };
    for (const auto& [e, type] : types)
        if (ext == QLatin1String(e))
            return QString::fromLatin1(type);
    return QStringLiteral("application/octet-stream");
}

// Does no validation and reads no files, so it cannot fail; urlRequest does the checking. The
// order matters: the request's own headers must be in the list before authentication and the
// default content type look for them there.
ApiPrepared prepare(const ApiRequest& request, const ApiVariables& vars)
{
    ApiPrepared p;
    p.url = vars.resolve(request.url).trimmed();

    for (const ApiPair& h : request.headers)
        if (h.enabled && !trimBlanks(h.key).isEmpty())
            p.headers.emplace_back(trimBlanks(vars.resolve(h.key)).toString(), vars.resolve(h.value));

    const ApiAuth& auth = request.auth;
    switch (auth.kind) {
    case ApiAuthKind::none:
        break;
    case ApiAuthKind::bearer:
        if (!hasHeader(p.headers, u"Authorization"))
            p.headers.emplace_back(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + vars.resolve(auth.token));
        break;
    case ApiAuthKind::basic:
        if (!hasHeader(p.headers, u"Authorization")) {
            // Variables are resolved before the two halves are joined by a colon, and the joined
            // text is encoded as UTF-8 bytes, so non-ASCII names and passwords survive.
            const QByteArray credentials = (vars.resolve(auth.username) + u':' + vars.resolve(auth.password)).toUtf8();
            p.headers.emplace_back(QStringLiteral("Authorization"),
                                   QStringLiteral("Basic ") + QString::fromLatin1(Base64::encode(credentials)));
        }
        break;
    case ApiAuthKind::apiKey:
        if (auth.keyName.isEmpty())
            break;
        if (!auth.inQuery) {
            if (!hasHeader(p.headers, auth.keyName))
                p.headers.emplace_back(vars.resolve(auth.keyName), vars.resolve(auth.keyValue));
        } else {
            // Continues an existing query or starts one: with key "k" and value "a b", "/a?x=1"
            // becomes "/a?x=1&k=a%20b". Encoding both halves keeps an "&" or "=" inside them from
            // splitting the parameter.
            p.url += p.url.contains(QLatin1Char('?')) ? u'&' : u'?';
            p.url += encode(vars.resolve(auth.keyName)) + u'=' + encode(vars.resolve(auth.keyValue));
        }
        break;
    }

    // Stays empty for no body and for multipart. The multipart type has to name the boundary,
    // which does not exist until urlRequest makes it.
    QString defaultType;
    switch (request.bodyKind) {
    case ApiBodyKind::none:
        break;
    case ApiBodyKind::json:
    case ApiBodyKind::text:
    case ApiBodyKind::xml:
        p.bodyText = vars.resolve(request.body);
        p.body = p.bodyText.toUtf8();
        defaultType = request.bodyKind == ApiBodyKind::json ? QStringLiteral("application/json")
            : request.bodyKind == ApiBodyKind::text         ? QStringLiteral("text/plain")
                                                            : QStringLiteral("application/xml");
        break;
    case ApiBodyKind::form: {
        // Each name and value is encoded before joining, so the separators stay unambiguous: "a b"
        // with value "1&2" becomes "a%20b=1%262". Disabled fields and those without a name are
        // left out.
        QStringList fields;
        for (const ApiPair& f : request.form)
            if (f.enabled && !f.key.isEmpty())
                fields.append(encode(vars.resolve(f.key)) + u'=' + encode(vars.resolve(f.value)));
        p.bodyText = fields.join(QLatin1Char('&'));
        p.body = p.bodyText.toUtf8();
        defaultType = QStringLiteral("application/x-www-form-urlencoded");
        break;
    }
    case ApiBodyKind::multipart:
        for (const ApiPair& f : request.form) {
            if (!f.enabled || f.key.isEmpty())
                continue;
            ApiPair part = f;
            part.key = vars.resolve(f.key);
            part.value = vars.resolve(f.value);
            // Only file parts hold a path; a text value starting with "~/" is sent as typed.
            if (part.file)
                part.value = expandHome(part.value);
            p.parts.push_back(std::move(part));
        }
        break;
    }
    if (!defaultType.isEmpty() && !hasHeader(p.headers, u"Content-Type"))
        p.headers.emplace_back(QStringLiteral("Content-Type"), defaultType);

    p.method = request.method.toUpper();
    return p;
}

// Order follows the first appearance of each name: "Accept: a", "X: 1", "accept: b" becomes
// "Accept: a,b", "X: 1".
std::vector<std::pair<QString, QString>> wireHeaders(const std::vector<std::pair<QString, QString>>& headers)
{
    std::vector<std::pair<QString, QString>> out;
    for (const auto& header : headers) {
        auto same = std::find_if(out.begin(), out.end(), [&](const auto& h) {
            return h.first.compare(header.first, Qt::CaseInsensitive) == 0;
        });
        if (same == out.end())
            out.push_back(header);
        else
            same->second += u',' + header.second;
    }
    return out;
}

std::variant<HTTPEngineRequest, ApiBuildError> urlRequest(const ApiRequest& request, const ApiVariables& vars,
                                                    double timeout)
{
    const ApiPrepared p = prepare(request, vars);
    const std::optional<QString> url = ApiURL::make(p.url);
    if (!url)
        return ApiBuildError {ApiBuildError::Kind::badURL, p.url};
    // libcurl sends what it is given; a line break from a captured server
    // value would otherwise add header lines or a second request.
    if (!HTTPEngine::isToken(p.method.toUtf8()))
        return ApiBuildError {ApiBuildError::Kind::method, p.method};

    HTTPEngineRequest out;
    out.method = p.method.toUtf8();
    out.url = *url;
    out.timeout = timeout;
    // Headers are checked one by one before they are joined, so the error names the one at fault
    // in its own spelling.
    for (const auto& [name, value] : p.headers)
        if (!HTTPEngine::isToken(name.toUtf8()) || !HTTPEngine::isFieldValue(name) || !HTTPEngine::isFieldValue(value))
            return ApiBuildError {ApiBuildError::Kind::header, name};
    out.headers = wireHeaders(p.headers);

    if (request.bodyKind == ApiBodyKind::multipart) {
        // The receiver splits the body at this text, so it must not occur inside a part; the UUID
        // makes that improbable. The separators and the Content-Type header have to use the same
        // value.
        const QByteArray boundary = "----MirelTo" + TestData::uuid().remove(u'-').toUpper().toLatin1();
        QByteArray body;
        for (const ApiPair& part : p.parts) {
            body += "--" + boundary + "\r\n";
            // The line is left open here, because a file part still adds its filename to it; both
            // branches below end the line themselves.
            body += "Content-Disposition: form-data; name=\"" + dispositionText(part.key) + '"';
            if (part.file) {
                // Only a regular file: a device or pipe could be read forever.
                QFile file(part.value);
                if (!QFileInfo(part.value).isFile() || !file.open(QIODevice::ReadOnly))
                    return ApiBuildError {ApiBuildError::Kind::file, part.value};
                const QByteArray bytes = file.readAll();
                // readAll reports no failure of its own and returns what it got so far, so without
                // this test a file that broke off midway would be sent cut short.
                if (file.error() != QFileDevice::NoError)
                    return ApiBuildError {ApiBuildError::Kind::file, part.value};
                body += "; filename=\"" + dispositionText(fileNameOf(part.value)) + "\"\r\n";
                body += "Content-Type: " + mime(part.value).toLatin1() + "\r\n\r\n";
                body += bytes;
            } else {
                // The first line break ends the disposition line, the second is the blank line
                // that separates a part's headers from its content.
                body += "\r\n\r\n" + part.value.toUtf8();
            }
            // This line break belongs to the next separator, not to the content, so a file's bytes
            // arrive unchanged.
            body += "\r\n";
        }
        body += "--" + boundary + "--\r\n";
        if (!hasHeader(out.headers, u"Content-Type"))
            out.headers.emplace_back(QStringLiteral("Content-Type"),
                                     QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary));
        out.body = std::move(body);
    } else if (request.bodyKind != ApiBodyKind::none && !(p.method == u"GET" && p.body->isEmpty())) {
        // prepare sets a body for each kind that reaches this branch, so the optional holds a
        // value in the test above. A GET with empty text is sent without a body, while a POST with
        // empty text gets an empty one.
        out.body = p.body;
    }
    return out;
}

} // namespace ApiBuilder
} // namespace mirelto
