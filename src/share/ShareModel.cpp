/*
 * Builds the data for a picture of one network entry: masked URL, status, chosen headers and
 * shortened body excerpts. ShareModel::make drives it, sending both header maps through pick and
 * both bodies through one excerpt function with different line limits. A ShareCode holds the kept
 * lines and the number left out; for JSON that number comes from the whole tree's line count,
 * since only its beginning is written out. When masking is on it happens before any cut, so a
 * shortened line cannot expose part of a secret. statusLine and fileName work on the finished
 * model.
 */
#include "share/ShareModel.h"

#include "share/ShareExcerpt.h"
#include "share/ShareMask.h"
#include "json/JSONValue.h"
#include "ui/Pretty.h"

#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <numeric>

namespace mirelto {

namespace {

// Counts the ellipsis too: a longer line becomes 149 characters and "…".
constexpr qsizetype longestLine = 150;
constexpr qsizetype namePartLength = 40;

// At most `longestLine` user-perceived characters, or the first 149 and "…";
// only the clusters up to the cut are looked at.
QString cutLine(const QString& line)
{
    // Below 0x7F one code unit is one visible character, so the size alone decides and the slower
    // boundary search is skipped.
    bool simple = true;
    for (QChar c : line)
        if (c.unicode() >= 0x7F || c == u'\r') {
            simple = false;
            break;
        }
    if (simple)
        return line.size() > longestLine ? line.left(longestLine - 1) + QChar(0x2026) : line;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype cut = 0;
    for (qsizetype i = 0; i < longestLine; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Reaching the end within 150 clusters means the line fits whole. With 151 clusters the
        // loop completes, and cut holds the 149th boundary, found at i = 148.
        if (next < 0 || next >= line.size())
            return line;
        if (i == longestLine - 2)
            cut = next;
    }
    return line.left(cut) + QChar(0x2026);
}

// Letters and digits kept, "-" and "_" kept, everything else "-"; never a
// path separator or a dot, so the result stays one plain file name.
QString fileNamePart(const QString& text)
{
    QString out;
    qsizetype count = 0;
    // Working on code points keeps a surrogate pair together and counts it once toward the limit
    // of 40. "a.b/c" becomes "a-b-c".
    for (char32_t c : text.toUcs4()) {
        if (count == namePartLength)
            break;
        if (QChar::isLetterOrNumber(c) || c == U'-' || c == U'_')
            out += QString::fromUcs4(&c, 1);
        else
            out += u'-';
        ++count;
    }
    return out;
}

QString statusTextOf(const NetEntry& entry)
{
    // A real status wins over an error, so a response that broke off after its 200 still shows
    // "200". Without one the order is "ERR", then "0" for a finished entry, then "…" for one still
    // running.
    if (entry.status && *entry.status >= 1)
        return QString::number(*entry.status);
    if (entry.error)
        return QStringLiteral("ERR");
    if (entry.done)
        return QStringLiteral("0");
    return QString(QChar(0x2026));
}

QString contentType(const HeaderMap& headers)
{
    for (const auto& [name, value] : headers)
        if (name.compare(u"content-type", Qt::CaseInsensitive) == 0) {
            // The first piece that is not blank is the type: "text/html; charset=utf-8" gives
            // "text/html". Only the first matching header is looked at, even when its value is
            // empty.
            for (const QString& piece : value.split(u';', Qt::SkipEmptyParts)) {
                const QString trimmed = piece.trimmed();
                if (!trimmed.isEmpty())
                    return trimmed;
            }
            return QString();
        }
    return QString();
}

} // namespace

const QStringList& ShareModel::requestPriority()
{
    // The position in the list is the rank used by pick. Entries must be lower case, because pick
    // looks up lower-case names.
    static const QStringList list {u"content-type"_qs, u"authorization"_qs, u"accept"_qs, u"cookie"_qs,
                                   u"x-request-id"_qs, u"idempotency-key"_qs, u"user-agent"_qs};
    return list;
}

const QStringList& ShareModel::responsePriority()
{
    static const QStringList list {u"content-type"_qs, u"content-length"_qs, u"cache-control"_qs,
                                   u"x-request-id"_qs, u"set-cookie"_qs, u"www-authenticate"_qs,
                                   u"location"_qs, u"retry-after"_qs};
    return list;
}

QString ShareModel::reason(qint64 status)
{
    static const std::pair<qint64, const char*> reasons[] = {
        {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
        {204, "No Content"}, {206, "Partial Content"}, {301, "Moved Permanently"}, {302, "Found"},
        {303, "See Other"}, {304, "Not Modified"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
        {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
        {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {408, "Request Timeout"},
        {409, "Conflict"}, {410, "Gone"}, {413, "Payload Too Large"}, {415, "Unsupported Media Type"},
        {422, "Unprocessable Entity"}, {429, "Too Many Requests"}, {500, "Internal Server Error"},
        {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
    };
    for (const auto& [code, phrase] : reasons)
        if (code == status)
            return QString::fromLatin1(phrase);
    // An unknown code gives an empty text, which statusLine takes as a sign to show the number
    // alone.
    return QString();
}

ShareCode ShareCode::make(const QString& text, qsizetype limit)
{
    // The cheapest way comes first: an excerpt taken straight from the text. If that gives
    // nothing, the text is parsed in full, and a tree that cannot be written falls back to its
    // preview. Text that is not JSON is cut as it is.
    if (std::optional<ShareCode> code = makeJSON(text, false, limit))
        return *code;
    if (const auto tree = JSONValue::parse(text)) {
        if (std::optional<ShareCode> code = makeTree(*tree, false, limit))
            return *code;
        return makeWritten(tree->preview(), true, limit);
    }
    return makeWritten(text, false, limit);
}

namespace {

std::optional<ShareCode> fromHead(const ShareMask::Head& head, qsizetype limit)
{
    JSONWriteOptions options;
    options.pretty = true;
    options.spacedColon = true;
    options.escapeSlash = true;
    const JSONWriteResult written = head.value.write(options);
    if (!written.ok)
        return std::nullopt;
    // The partial tree's text matches the whole only in its first lines; passing the same limit
    // here cuts off the brackets closed early after them.
    ShareCode code = ShareCode::makeWritten(QString::fromUtf8(written.bytes), true, limit);
    // makeWritten counted only the partial text, so its number is replaced: 500 lines in the whole
    // tree with a limit of 60 gives 440 hidden.
    code.hidden = std::max<qsizetype>(0, head.totalLines - limit);
    return code;
}

} // namespace

std::optional<ShareCode> ShareCode::makeTree(const JSONValue& tree, bool mask, qsizetype limit)
{
    return fromHead(ShareMask::head(tree, limit, mask), limit);
}

std::optional<ShareCode> ShareCode::makeJSON(const QString& text, bool mask, qsizetype limit)
{
    // What JSONValue::parse takes.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || (trimmed[0] != u'{' && trimmed[0] != u'['))
        return std::nullopt;
    if (const std::optional<ShareMask::Head> head = ShareExcerpt::head(trimmed, limit, mask))
        return fromHead(*head, limit);
    return std::nullopt;
}

ShareCode ShareCode::makeWritten(const QString& text, bool json, qsizetype limit)
{
    ShareCode code;
    code.json = json;
    // Windows line ends are reduced to "\n" so that no "\r" is left at the end of each line. Text
    // without "\r" is used without rewriting.
    const QString unix = text.contains(u'\r') ? QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : text;
    // Lines are one more than breaks, so an empty text counts as one empty line.
    const qsizetype total = unix.count(u'\n') + 1;
    qsizetype start = 0;
    // Only the kept lines are copied; the rest are counted.
    for (qsizetype i = 0; i < std::min(limit, total); ++i) {
        // The last line has no break after it; end is then -1 and mid takes the rest. start would
        // fall back to 0, but the loop has reached total and stops.
        const qsizetype end = unix.indexOf(u'\n', start);
        QString line = unix.mid(start, end < 0 ? -1 : end - start);
        // Tabs are widened before the cut, so the four spaces count toward the line's length.
        if (line.contains(u'\t'))
            line.replace(u'\t', QStringLiteral("    "));
        code.lines << cutLine(line);
        start = end + 1;
    }
    code.hidden = std::max<qsizetype>(0, total - limit);
    return code;
}

ShareModel::Picked ShareModel::pick(const HeaderMap& headers, const QStringList& priority, const ShareOptions& options,
                                    qsizetype limit)
{
    Picked picked;
    // With headers switched off, the result is empty and no count of further headers is set.
    if (!options.headers)
        return picked;
    // One header with its sort keys. The pointers refer into `headers`, so this must not outlive
    // the call.
    struct Keyed {
        qsizetype rank;
        QString lower;
        const QString* name;
        const QString* value;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(headers.size());
    for (const auto& [name, value] : headers) {
        QString lower = name.toLower();
        const qsizetype at = priority.indexOf(lower);
        // A name not in the list gets a rank behind every listed one.
        keyed.push_back({at < 0 ? priority.size() : at, std::move(lower), &name, &value});
    }
    // Listed headers come in list order and the others alphabetically after them. The stable sort
    // keeps equal names, such as repeated headers, in their original order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.lower < b.lower;
    });
    const qsizetype count = qsizetype(keyed.size());
    // A negative limit means all headers. With nine headers and a limit of 6, six are kept and
    // more becomes 3.
    const qsizetype kept = limit < 0 ? count : std::min(limit, count);
    for (qsizetype i = 0; i < kept; ++i) {
        const Keyed& k = keyed[std::size_t(i)];
        ShareHeader header {*k.name, *k.value, false};
        if (options.mask) {
            header.value = ShareMask::isSensitiveHeader(*k.name) ? ShareMask::header(*k.name, *k.value)
                                                                 : ShareMask::jwt(*k.value);
            // The flag is set only if the text really changed, so a harmless header is not marked
            // just because masking is on.
            header.masked = header.value != *k.value;
        }
        picked.headers.push_back(std::move(header));
    }
    picked.more = count - kept;
    return picked;
}

ShareModel ShareModel::make(const NetEntry& entry, const ShareOptions& options, const QString& app)
{
    ShareModel model;
    model.method = entry.method;
    model.url = options.mask ? ShareMask::url(entry.url) : entry.url;
    model.status = entry.status;
    model.statusText = statusTextOf(entry);
    // An error counts even beside a good status. Without one, 400 and above or 0 is an error; an
    // entry with neither leaves the flag at its default.
    if (entry.error)
        model.isError = true;
    else if (entry.status)
        model.isError = *entry.status >= 400 || *entry.status == 0;
    model.duration = entry.durationText();
    model.size = entry.size ? Pretty::bytes(*entry.size) : QString();
    model.typeLabel = entry.typeLabel();
    model.operation = entry.operation;
    model.error = entry.error;
    model.rule = entry.rule;
    model.app = app;
    model.date = entry.started;
    model.masked = options.mask;

    const qsizetype limit = options.full ? -1 : 6;
    auto request = pick(entry.requestHeaders, requestPriority(), options, limit);
    model.requestHeaders = std::move(request.headers);
    model.moreRequestHeaders = request.more;
    auto response = pick(entry.responseHeaders, responsePriority(), options, limit);
    model.responseHeaders = std::move(response.headers);
    model.moreResponseHeaders = response.more;

    // Masking works on whole values, so a JSON body's cut lines are those
    // of the whole body masked; any other body is masked whole before the cut.
    auto excerpt = [&](const QString& text, qsizetype lineLimit) {
        if (!options.mask)
            return ShareCode::make(text, lineLimit);
        // Tried first because it needs no full tree. The parsed tree is the second choice, and
        // maskBody handles what is left, such as broken JSON, form data and plain text.
        if (std::optional<ShareCode> code = ShareCode::makeJSON(text, true, lineLimit))
            return *code;
        if (const auto tree = JSONValue::parse(text)) {
            if (std::optional<ShareCode> code = ShareCode::makeTree(*tree, true, lineLimit))
                return *code;
        }
        const ShareMask::MaskedBody body = ShareMask::maskBody(text);
        // Text from the JSON writer is already in its final layout and is only cut; other text
        // goes through make, which also checks whether it is JSON.
        return body.json ? ShareCode::makeWritten(body.text, true, lineLimit) : ShareCode::make(body.text, lineLimit);
    };
    if (options.requestBody && !entry.requestBody.isEmpty())
        model.requestBody = excerpt(entry.requestBody, options.full ? 200 : 30);
    // Media bodies get no excerpt.
    if (options.responseBody && !entry.responseBody.isEmpty() && !entry.isMedia())
        model.responseBody = excerpt(entry.responseBody, options.full ? 400 : 60);
    // Read from the entry itself, so the type is known even when headers are switched off or the
    // header falls outside the limit.
    model.requestType = contentType(entry.requestHeaders);
    return model;
}

QString ShareModel::statusLine() const
{
    if (!status || *status < 1)
        return statusText;
    const QString phrase = reason(*status);
    return phrase.isEmpty() ? QString::number(*status) : QString::number(*status) + u' ' + phrase;
}

QString ShareModel::fileName() const
{
    QString name;
    // The name comes from the model's URL, which is already masked when masking is on. The last
    // path segment is preferred, then the host, then "request".
    const QUrl parsed(url);
    if (parsed.isValid()) {
        const QStringList segments = parsed.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
        if (!segments.isEmpty())
            name = segments.last();
        else if (!parsed.host().isEmpty())
            name = parsed.host();
    }
    if (name.isEmpty())
        name = QStringLiteral("request");
    // A GET whose path ends in "users" and returns 200 gives "mirelto-get-users-200.png". The
    // status text is added without fileNamePart; make sets it to digits, "ERR" or "…".
    return QStringLiteral("mirelto-") + fileNamePart(method.toLower()) + u'-' + fileNamePart(name) + u'-'
        + statusText + QStringLiteral(".png");
}

} // namespace mirelto
