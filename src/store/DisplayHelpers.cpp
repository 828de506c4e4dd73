/*
 * Derives the display texts of captured requests and devices from their fields, and finds the
 * operation name in a GraphQL body. The texts are computed anew on each call and change nothing in
 * the record. The URL texts share one strict parse and fall back to the raw text when it yields no
 * host. The media check and the type label share one lookup of the response's content type.
 */
#include "store/DisplayHelpers.h"

#include "platform/HeaderText.h"
#include "store/EventRecords.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

// Strict mode rejects malformed text instead of repairing it. Empty text gives none as well, since
// an empty QUrl is not valid.
std::optional<QUrl> parsedUrl(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Single-quoted for a POSIX shell; an inner quote closes, escapes and reopens.
QString shellQuoted(const QString& value)
{
    QString out = QStringLiteral("'");
    // For example, it's becomes 'it'\''s', which the shell joins back into one word.
    for (QChar c : value) {
        if (c == u'\'')
            out += QStringLiteral("'\\''");
        else
            out += c;
    }
    out += u'\'';
    return out;
}

// Decides whether curl() may print the method without quotes. An empty method is no bare word, so
// it appears as '' and keeps its place after -X.
bool isBareWord(const QString& s)
{
    if (s.isEmpty())
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetter() || c.isDigit() || c == u'-' || c == u'_'; });
}

std::optional<QString> contentTypeOf(const NetEntry& entry)
{
    if (auto header = contentTypeHeader(entry.responseHeaders))
        return header->second;
    return std::nullopt;
}

} // namespace

// ---- NetEntry ----

QString NetEntry::durationText() const
{
    // A request without a finite duration shows no text at all.
    if (!durationMs || !std::isfinite(*durationMs))
        return QString();
    const double ms = *durationMs;
    if (ms < 1000) {
        // Fractions are cut, not rounded, so 999.9 gives "999 ms" and never "1000 ms". The lower
        // bound keeps the cast to qint64 within range; the branch itself already limits the upper
        // end.
        const double t = std::max(std::trunc(ms), -9.2e18);
        return QString::number(qint64(t)) + QStringLiteral(" ms");
    }
    return QString::asprintf("%.2f s", ms / 1000);
}

QString NetEntry::displayURL() const
{
    const auto parsed = parsedUrl(url);
    if (!parsed || parsed->host().isEmpty())
        return url;
    // Scheme, port and fragment are left out, and percent escapes are decoded for reading, so this
    // text is not fit for sending the request again.
    QString text = parsed->host(QUrl::FullyDecoded) + parsed->path(QUrl::FullyDecoded);
    const QString query = parsed->query(QUrl::FullyDecoded);
    if (!query.isEmpty())
        text += u'?' + query;
    return text;
}

QString NetEntry::path() const
{
    const auto parsed = parsedUrl(url);
    if (!parsed || parsed->host().isEmpty())
        return url;
    QString text = parsed->path(QUrl::FullyDecoded);
    // A URL with a host but no path still shows a target: with the query a=1 the result is
    // "/?a=1".
    if (text.isEmpty())
        text = QStringLiteral("/");
    const QString query = parsed->query(QUrl::FullyDecoded);
    if (!query.isEmpty())
        text += u'?' + query;
    return text;
}

QString NetEntry::curl() const
{
    QStringList parts;
    parts << QStringLiteral("curl -X ") + (isBareWord(method) ? method : shellQuoted(method)) + u' ' + shellQuoted(url);
    // The map iterates in QString order, while the command lists headers by JSONObject::keyLess.
    // Sorting pointers avoids copying the texts; they stay valid because the map is not changed
    // here.
    std::vector<const std::pair<const QString, QString>*> headers;
    for (const auto& entry : requestHeaders)
        headers.push_back(&entry);
    std::sort(headers.begin(), headers.end(),
              [](const auto* a, const auto* b) { return JSONObject::keyLess(a->first, b->first); });
    for (const auto* h : headers)
        parts << QStringLiteral("-H ") + shellQuoted(h->first + QStringLiteral(": ") + h->second);
    // With --data-raw curl sends a body that begins with @ as it stands, where -d would read a
    // file of that name.
    if (!requestBody.isEmpty())
        parts << QStringLiteral("--data-raw ") + shellQuoted(requestBody);
    // A backslash before each line break keeps the pasted lines one shell command.
    return parts.join(QStringLiteral(" \\\n  "));
}

bool NetEntry::isMedia() const
{
    if (const auto type = contentTypeOf(*this)) {
        const QString lower = type->toLower();
        for (const char* prefix : { "image/", "video/", "audio/", "font/" })
            if (lower.startsWith(QLatin1StringView(prefix)))
                return true;
    }
    // A content type outside the list above does not settle the matter; the extension can still
    // make the entry media. Only the path is looked at, so a.png?w=2 counts but list?f=a.png does
    // not.
    const auto parsed = parsedUrl(url);
    const QString p = parsed ? parsed->path(QUrl::FullyDecoded).toLower() : QString();
    static const char* const extensions[] = { "png", "jpg", "jpeg", "gif", "webp", "svg", "mp4", "mov",
                                              "m3u8", "mp3", "woff", "woff2", "ttf", "heic", "avif" };
    for (const char* ext : extensions)
        if (p.endsWith(u'.' + QLatin1StringView(ext)))
            return true;
    return false;
}

QString NetEntry::typeLabel() const
{
    const QString lower = contentTypeOf(*this).value_or(QString()).toLower();
    // Parameters are cut off first: "application/json; charset=utf-8" leaves "application/json".
    const QStringList pieces = lower.split(u';', Qt::SkipEmptyParts);
    const QString media = pieces.isEmpty() ? QString() : pieces.first();
    if (media.isEmpty())
        return QString();
    // The order of these tests decides mixed types: application/xhtml+xml is HTML because html
    // comes before xml, and text/javascript is JS because the text/ test comes last. Types that
    // match none show their last part, so image/png gives "PNG".
    if (media.contains(u"json"))
        return QStringLiteral("JSON");
    if (media.contains(u"html"))
        return QStringLiteral("HTML");
    if (media.contains(u"xml"))
        return QStringLiteral("XML");
    if (media.contains(u"javascript"))
        return QStringLiteral("JS");
    if (media.startsWith(u"text/"))
        return QStringLiteral("Text");
    const QStringList parts = media.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return media;
    return parts.last().toUpper();
}

// ---- Device ----

QString Device::title() const
{
    if (model.isEmpty())
        return app;
    return app + QStringLiteral(" · ") + model;
}

bool Device::isWeb() const
{
    return sdk == u"web" || platform.toLower() == u"web";
}

QString Device::platformName(const QString& code)
{
    const QString lower = code.toLower();
    if (lower == u"ios")
        return QStringLiteral("iOS");
    if (lower == u"android")
        return QStringLiteral("Android");
    if (lower == u"macos")
        return QStringLiteral("macOS");
    if (lower == u"tvos")
        return QStringLiteral("tvOS");
    if (lower == u"web")
        return QStringLiteral("Web");
    // An unknown code is shown as the app sent it, in its own case.
    return code;
}

QString Device::subtitle() const
{
    QStringList parts;
    // Web pages show only model and system, without platform or SDK.
    if (isWeb()) {
        if (!model.isEmpty())
            parts << model;
        if (!os.isEmpty())
            parts << os;
        return parts.join(QStringLiteral(", "));
    }
    // The system version appears only together with a platform: "ios" and "17.2" give "iOS 17.2".
    if (!platform.isEmpty())
        parts << (os.isEmpty() ? platformName(platform) : platformName(platform) + u' ' + os);
    // A React Native version takes precedence over the SDK. An SDK of "rn" without a version adds
    // nothing, since "Native" would be wrong for it.
    if (!rn.isEmpty())
        parts << QStringLiteral("RN ") + rn;
    else if (!sdk.isEmpty() && sdk != u"rn")
        parts << (sdk == u"kmp" ? QStringLiteral("KMP") : QStringLiteral("Native"));
    return parts.join(QStringLiteral(", "));
}

// ---- GraphQL ----

std::optional<QString> GraphQL::operation(const QString& body)
{
    // A cheap text search that spares most other bodies the JSON parse. A subscription passes too,
    // as its text sits under the "query" key.
    if (!body.contains(u"query") && !body.contains(u"mutation") && !body.contains(u"operationName"))
        return std::nullopt;
    const JSONParseResult parsed = JSONValue::parseUtf8(body.toUtf8());
    if (!parsed)
        return std::nullopt;
    // Points into parsed, which must therefore live as long as this pointer is used.
    const JSONValue* request = nullptr;
    if (parsed.value->isObject()) {
        request = &*parsed.value;
    } else if (parsed.value->isArray()) {
        const JSONArray& batch = parsed.value->toArray();
        // A single element that is not an object disqualifies the whole batch, though only the
        // first one is read.
        if (batch.empty() || !std::all_of(batch.begin(), batch.end(), [](const JSONValue& v) { return v.isObject(); }))
            return std::nullopt;
        request = &batch.front();
    } else {
        return std::nullopt;
    }
    // An operationName that is null or empty does not end the search; the query text is tried
    // next.
    if (const JSONValue* name = request->find(u"operationName"); name && name->isString() && !name->toString().isEmpty())
        return name->toString();
    const JSONValue* query = request->find(u"query");
    if (!query || !query->isString())
        return std::nullopt;
    // Compiled once and shared by later calls. "query GetUser($id: ID!)" gives "GetUser", while
    // the anonymous "query { user }" has no name after the keyword and gives none.
    static const QRegularExpression pattern(QStringLiteral("(query|mutation|subscription)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = pattern.match(query->toString());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(2);
}

} // namespace mirelto
