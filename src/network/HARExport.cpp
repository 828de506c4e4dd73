/*
 * Turns captured network entries into a HAR 1.2 document and writes it to disk. entryObject() maps
 * one entry to a request and response pair, build() wraps the list in the log object and
 * serialises it, and write() puts the bytes into a file. Empty bytes from build() mean that
 * serialising failed. Text that UTF-8 cannot carry does not stop the export; the texts affected
 * are counted and reported as a notice.
 */
#include "network/HARExport.h"

#include "localisation/L10n.h"
#include "platform/HeaderText.h"
#include "platform/Files.h"
#include "json/JSONValue.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace mirelto::HARExport {

namespace {

// UTF-8 length without building the bytes; a lone surrogate counts as the
// three bytes of the U+FFFD it is written as.
qint64 utf8Length(QStringView s)
{
    qint64 n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x80) {
            n += 1;
        } else if (u < 0x800) {
            n += 2;
        } else if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            // A surrogate pair is two code units but one four-byte character, so the second unit
            // is skipped. Without that a pair would count as more than four bytes.
            n += 4;
            ++i;
        } else {
            n += 3;
        }
    }
    return n;
}

QString contentType(const HeaderMap& headers)
{
    const auto header = contentTypeHeader(headers);
    return header ? header->second : QString();
}

JSONValue pairs(const HeaderMap& headers)
{
    // Sorts pointers to avoid copying the headers. The fixed key order makes the output
    // independent of how the map iterates.
    std::vector<const HeaderMap::value_type*> sorted;
    sorted.reserve(headers.size());
    for (const auto& entry : headers)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return JSONObject::keyLess(a->first, b->first); });
    JSONArray items;
    items.reserve(sorted.size());
    for (const auto* entry : sorted)
        items.push_back(JSONValue::object({{QStringLiteral("name"), entry->first},
                                           {QStringLiteral("value"), entry->second}}));
    return JSONValue(std::move(items));
}

// The query items of a URL that parses, in the order they stand, decoded.
// The URL itself is exported unchanged, so nothing is lost when it does not.
JSONValue queryItems(const QString& url)
{
    JSONArray items;
    // Strict mode rejects malformed URLs instead of repairing them, so the items are never read
    // from a URL that differs from the exported one.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return JSONValue(std::move(items));
    const qsizetype question = url.indexOf(u'?');
    if (question < 0)
        return JSONValue(std::move(items));
    // The query stops at the fragment. "/p?a=1&b=x%20y&c#top" yields a with "1", b with "x y" and
    // c with an empty value.
    qsizetype end = url.indexOf(u'#', question);
    if (end < 0)
        end = url.size();
    const QStringView query = QStringView(url).mid(question + 1, end - question - 1);
    for (QStringView item : query.tokenize(u'&')) {
        if (item.isEmpty())
            continue;
        // Splits at the first equals sign, so "a=b=c" gives the name "a" and the value "b=c".
        // Decoding handles percent escapes; a plus sign stays a plus.
        const qsizetype eq = item.indexOf(u'=');
        const QStringView name = eq < 0 ? item : item.left(eq);
        const QStringView value = eq < 0 ? QStringView() : item.mid(eq + 1);
        items.push_back(JSONValue::object(
            {{QStringLiteral("name"), QUrl::fromPercentEncoding(name.toUtf8())},
             {QStringLiteral("value"), QUrl::fromPercentEncoding(value.toUtf8())}}));
    }
    return JSONValue(std::move(items));
}

// The start time is a required date in HAR, so an invalid one is written as the Unix epoch. Times
// are converted to UTC, with milliseconds.
QString startedText(const QDateTime& started)
{
    const QDateTime when = started.isValid() ? started : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// JSON has no NaN or infinity, so these and a missing duration become 0.
double finiteOrZero(std::optional<double> ms)
{
    return ms && std::isfinite(*ms) ? *ms : 0.0;
}

// Builds the HAR entry for one request. Values that were not captured still get a field: -1 for
// unknown sizes and empty arrays for cookies. The whole duration goes into "wait", with "send" and
// "receive" at 0, so the timings add up to "time".
JSONValue entryObject(const NetEntry& e)
{
    const double time = finiteOrZero(e.durationMs);

    JSONObject request{
        {QStringLiteral("method"), e.method},
        {QStringLiteral("url"), e.url},
        {QStringLiteral("httpVersion"), QStringLiteral("HTTP/1.1")},
        {QStringLiteral("headers"), pairs(e.requestHeaders)},
        {QStringLiteral("queryString"), queryItems(e.url)},
        {QStringLiteral("cookies"), JSONValue::array()},
        {QStringLiteral("headersSize"), -1},
        {QStringLiteral("bodySize"), utf8Length(e.requestBody)},
    };
    // postData is left out for an empty body, so readers do not see a request that posted nothing
    // as having sent data.
    if (!e.requestBody.isEmpty())
        request.insert(QStringLiteral("postData"),
                       JSONValue::object({{QStringLiteral("mimeType"), contentType(e.requestHeaders)},
                                          {QStringLiteral("text"), e.requestBody}}));

    // An entry without a status is written as 0, with any error text in statusText. Without a
    // recorded size the two size fields differ: for the body "é", the content size is 2, measured
    // from the text, while bodySize is -1.
    const JSONValue response = JSONValue::object({
        {QStringLiteral("status"), e.status.value_or(0)},
        {QStringLiteral("statusText"), e.error.value_or(QString())},
        {QStringLiteral("httpVersion"), QStringLiteral("HTTP/1.1")},
        {QStringLiteral("headers"), pairs(e.responseHeaders)},
        {QStringLiteral("cookies"), JSONValue::array()},
        {QStringLiteral("content"),
         JSONValue::object({{QStringLiteral("size"), e.size ? *e.size : utf8Length(e.responseBody)},
                            {QStringLiteral("mimeType"), contentType(e.responseHeaders)},
                            {QStringLiteral("text"), e.responseBody}})},
        {QStringLiteral("redirectURL"), QString()},
        {QStringLiteral("headersSize"), -1},
        {QStringLiteral("bodySize"), e.size.value_or(-1)},
    });

    return JSONValue::object({
        {QStringLiteral("startedDateTime"), startedText(e.started)},
        {QStringLiteral("time"), time},
        {QStringLiteral("request"), JSONValue(std::move(request))},
        {QStringLiteral("response"), response},
        {QStringLiteral("cache"), JSONValue::object()},
        {QStringLiteral("timings"), JSONValue::object({{QStringLiteral("send"), 0},
                                                       {QStringLiteral("wait"), time},
                                                       {QStringLiteral("receive"), 0}})},
    });
}

// Steps over proper pairs, so what remains is a surrogate with no partner: a high one not followed
// by a low one, or a low one on its own.
bool hasLoneSurrogate(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(u))
            return true;
    }
    return false;
}

// Counts texts, not characters: a body with three lone surrogates adds 1. A header's name and
// value count separately. A new text field in entryObject() has to be checked here too, or the
// notice will give too low a number.
qsizetype countReplaced(const NetEntry& e)
{
    qsizetype n = 0;
    auto check = [&n](QStringView s) { n += hasLoneSurrogate(s) ? 1 : 0; };
    check(e.method);
    check(e.url);
    check(e.requestBody);
    check(e.responseBody);
    if (e.error)
        check(*e.error);
    for (const auto* headers : {&e.requestHeaders, &e.responseHeaders}) {
        for (const auto& [name, value] : *headers) {
            check(name);
            check(value);
        }
    }
    return n;
}

} // namespace

// Keeps the order of the entries as given. An empty list still makes a document, with an empty
// entries array.
Document build(const std::vector<NetEntry>& entries)
{
    JSONArray list;
    list.reserve(entries.size());
    for (const NetEntry& e : entries)
        list.push_back(entryObject(e));
    const JSONValue document = JSONValue::object({
        {QStringLiteral("log"),
         JSONValue::object({{QStringLiteral("version"), QStringLiteral("1.2")},
                            {QStringLiteral("creator"),
                             JSONValue::object({{QStringLiteral("name"), QStringLiteral("Mirelto")},
                                                {QStringLiteral("version"), QStringLiteral("0.2")}})},
                            {QStringLiteral("entries"), JSONValue(std::move(list))}})},
    });

    JSONWriteOptions options;
    options.pretty = true;
    // Other HAR readers were fed files with escaped slashes from the start.
    options.escapeSlash = true;
    options.allowScalars = false;
    JSONWriteResult written = document.write(options);

    Document result;
    // Returns with empty bytes, which write() takes as the sign of failure.
    if (!written.ok)
        return result;
    result.bytes = std::move(written.bytes);
    // The entries are scanned a second time just when the writer reports invalid text, so an
    // ordinary export does not pay for it.
    if (!written.validUtf8) {
        for (const NetEntry& e : entries)
            result.replacedTexts += countReplaced(e);
    }
    return result;
}

// Drops the count of replaced texts; callers that must report it use build() or write().
QByteArray make(const std::vector<NetEntry>& entries)
{
    return build(entries).bytes;
}

QString fileName(const QDateTime& now)
{
    const qint64 ms = now.toMSecsSinceEpoch();
    // Rounds down for times before 1970 as well, where integer division rounds towards zero: -1500
    // ms gives -1 - 1 = -2, while 1500 ms gives 1.
    const qint64 seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    return QStringLiteral("mirelto-%1.har").arg(seconds);
}

// Builds the whole document before touching the path, so a failed build leaves an existing file as
// it was.
WriteResult write(const QString& path, const std::vector<NetEntry>& entries)
{
    WriteResult result;
    const Document document = build(entries);
    if (document.bytes.isEmpty()) {
        result.error = L10n::tr("The requests could not be turned into a HAR document.",
                                "Не удалось превратить запросы в документ HAR.");
        return result;
    }
    QString error;
    // Asks for read and write rights for the owner alone, as the file holds full headers and
    // bodies.
    if (!Files::writeAtomically(path, document.bytes, &error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        result.error = error;
        return result;
    }
    result.ok = true;
    // Replaced characters do not make the export fail: ok stays true and the notice says how many
    // texts were changed.
    if (document.replacedTexts > 0) {
        const QString count = QString::number(document.replacedTexts);
        result.notice = L10n::tr(
            L10nText::of("{1} texts held characters that UTF-8 cannot carry; they were replaced with U+FFFD.", count),
            L10nText::of("В {1} текстах были символы, которые нельзя записать в UTF-8; они заменены на U+FFFD.", count));
    }
    return result;
}

} // namespace mirelto::HARExport
