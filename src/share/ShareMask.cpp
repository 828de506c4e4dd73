/*
 * Replaces secrets in headers, URLs and bodies with one fixed mask text while keeping the
 * surrounding structure readable. Names decide first: header names, JSON keys and query names are
 * compared in lower case with the word lists below, and a match hides the value. Most results then
 * pass through jwt, which catches token-shaped runs under harmless names. Bodies go through
 * maskBody, which tries parsed JSON, then a scanner for broken JSON, then form data, then plain
 * text. head and its helper outline apply the same JSON rules to just the first lines of a tree,
 * so masked and outline must agree on what is hidden.
 */
#include "share/ShareMask.h"

#include <QRegularExpression>

#include <array>

namespace mirelto::ShareMask {

namespace {

// Compared with the whole lower-case header name; headerParts below matches anywhere inside it, so
// "x-csrf-token" is caught by "token".
constexpr std::array<QStringView, 7> headerNames {u"authorization", u"proxy-authorization", u"cookie", u"set-cookie",
                                                  u"x-api-key", u"api-key", u"apikey"};
constexpr std::array<QStringView, 10> headerParts {u"token", u"secret", u"password", u"apikey", u"api-key",
                                                  u"api_key", u"session", u"signature", u"credential", u"auth"};
// Short words are compared with the whole key because they occur inside harmless ones: "pin" in
// "shipping", "sid" in "inside", "auth" in "author". Keys reach this list and keyParts in lower
// case without "_" and "-", so an entry holding either character would never match.
constexpr std::array<QStringView, 8> keyNames {u"pin", u"otp", u"cvv", u"cvc", u"ssn", u"sid", u"session", u"auth"};
constexpr std::array<QStringView, 12> keyParts {u"token", u"secret", u"password", u"passwd", u"apikey",
                                               u"authorization", u"cookie", u"sessionid", u"privatekey",
                                               u"signature", u"credential", u"bearer"};
// These names are too common to hide everywhere, so they count only in URL queries and fragments,
// not in form bodies or JSON keys. They are compared without removing "_" or "-".
constexpr std::array<QStringView, 4> queryNames {u"key", u"sig", u"code", u"auth"};

template <std::size_t N>
bool listed(const std::array<QStringView, N>& list, QStringView word)
{
    for (QStringView entry : list)
        if (entry == word)
            return true;
    return false;
}

template <std::size_t N>
bool holdsPart(const std::array<QStringView, N>& list, QStringView word)
{
    for (QStringView entry : list)
        if (word.contains(entry))
            return true;
    return false;
}

const QRegularExpression& jwtPattern()
{
    // Built once and shared by later calls. It wants three runs joined by dots, with at least six
    // characters in each after the fixed prefix, so shorter dotted words do not match.
    static const QRegularExpression pattern(
        QStringLiteral("eyJ[A-Za-z0-9_-]{6,}\\.[A-Za-z0-9_-]{6,}\\.[A-Za-z0-9_-]{6,}"));
    return pattern;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// name=value with both sides present; the value is hidden when the decoded
// name names a secret.
QString maskPart(const QString& part, bool useQueryNames)
{
    const qsizetype eq = part.indexOf(u'=');
    // A part with no name or no value has nothing to hide and is returned as it came.
    if (eq <= 0 || eq == part.size() - 1)
        return part;
    const QString raw = part.left(eq);
    // Decoding first lets "%74oken" be recognised as "token".
    const QByteArray decodedBytes = QByteArray::fromPercentEncoding(raw.toUtf8());
    QString name = QString::fromUtf8(decodedBytes);
    // Bytes that are not valid UTF-8 do not survive the round trip through QString; the name is
    // then judged in its encoded spelling.
    if (name.toUtf8() != decodedBytes)
        name = raw;
    const QString lower = name.toLower();
    // The raw spelling of the name is written back, so only the value of the part changes.
    if ((useQueryNames && listed(queryNames, QStringView(lower))) || isSensitiveKey(name))
        return raw + u'=' + maskText();
    return part;
}

QString maskParts(const QString& query, bool useQueryNames)
{
    // Empty parts are kept so that "a=1&&b=2" comes back with both separators.
    QStringList parts = query.split(u'&', Qt::KeepEmptyParts);
    for (QString& part : parts)
        part = maskPart(part, useQueryNames);
    return parts.join(u'&');
}

// Single-page apps route inside the fragment ("#/cb?code=…") and sign-in
// flows hand tokens back in it ("#access_token=…").
QString maskFragment(const QString& fragment)
{
    // With a route such as "/cb?code=abc", everything up to and including the question mark is
    // kept and only the rest is treated as a query.
    const qsizetype q = fragment.indexOf(u'?');
    if (q >= 0)
        return fragment.left(q + 1) + maskParts(fragment.mid(q + 1), true);
    if (fragment.contains(u'='))
        return maskParts(fragment, true);
    return fragment;
}

QString maskUserInfo(const QString& base)
{
    const qsizetype scheme = base.indexOf(QStringLiteral("://"));
    qsizetype start = -1;
    if (scheme >= 0)
        start = scheme + 3;
    else if (base.startsWith(QStringLiteral("//")))
        start = 2;
    if (start < 0)
        return base;
    qsizetype end = base.indexOf(u'/', start);
    if (end < 0)
        end = base.size();
    // The last at sign before the path is taken, so a password that itself contains one is hidden
    // to its end. The search runs backwards and may land before start, which means there is no
    // user info.
    const qsizetype at = base.lastIndexOf(u'@', end - 1);
    if (at < start)
        return base;
    const qsizetype colon = base.indexOf(u':', start);
    // No colon, a colon after the at sign (a port) or an empty password leaves nothing to replace.
    if (colon < 0 || colon >= at - 1)
        return base;
    return base.left(colon + 1) + maskText() + base.mid(at);
}

// One cookie name=value: the name stays, the value goes; a piece without a
// name is hidden whole.
QString maskCookiePiece(const QString& piece)
{
    const QString trimmed = piece.trimmed();
    // The first equals sign ends the name; later ones, such as padding in the value, are hidden
    // with it.
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq < 0)
        return maskText();
    return trimmed.left(eq).trimmed() + u'=' + maskText();
}

// Text for a tree, with ok telling whether the JSON writer produced it; otherwise it is the tree's
// preview, which callers must not treat as written JSON.
struct Written {
    QString text;
    bool ok = false;
};

Written writeTree(const JSONValue& tree)
{
    if (!tree.isArray() && !tree.isObject())
        return {tree.preview(), false};
    JSONWriteOptions options;
    options.pretty = true;
    options.spacedColon = true;
    options.escapeSlash = true;
    const JSONWriteResult written = tree.write(options);
    if (!written.ok)
        return {tree.preview(), false};
    return {QString::fromUtf8(written.bytes), true};
}

bool isJSONSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isNumberChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-';
}

QString keyText(const QString& token)
{
    if (token.size() >= 2 && token.endsWith(u'"')) {
        JSONParseOptions options;
        options.allowScalars = true;
        const auto parsed = JSONValue::parseUtf8(token.toUtf8(), options);
        if (parsed.value && parsed.value->isString())
            return parsed.value->toString();
    }
    return token.mid(1);
}

// Text that looks like JSON but does not parse (cut short, nested too deep):
// the value after a sensitive key is hidden, and when that value opens an
// object or array, every string and number inside it.
QString lenientMask(const QString& s)
{
    const QString quotedMask = u'"' + maskText() + u'"';
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    // depth counts open brackets, and hideDepth is the depth of the container being hidden, or -1.
    // pending means a sensitive key was just read and its value is still to come. For {"token":
    // {"a": 1 the key sets pending, the second brace makes depth and hideDepth 2, "a" is kept as a
    // key and 1 becomes the quoted mask.
    qsizetype depth = 0;
    qsizetype hideDepth = -1;
    bool pending = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string. This can step past the end of cut text, which is why end is limited
                // to n.
                if (s[j] == u'\\')
                    j += 2;
                else if (s[j] == u'"')
                    break;
                else
                    ++j;
            }
            const qsizetype end = std::min(j + 1, n);
            qsizetype k = end;
            while (k < n && isJSONSpace(s[k]))
                ++k;
            const QStringView token = QStringView(s).mid(i, end - i);
            // A string followed by a colon, with or without space between, is a key. Keys stay
            // readable even inside a hidden container, where they need no check because everything
            // below is hidden already.
            if (k < n && s[k] == u':') {
                out += token;
                if (hideDepth < 0)
                    pending = isSensitiveKey(keyText(token.toString()));
            } else if (hideDepth >= 0 || pending) {
                out += quotedMask;
                pending = false;
            } else {
                out += token;
            }
            i = end;
            continue;
        }
        if (c == u'-' || (c >= u'0' && c <= u'9')) {
            qsizetype j = i + 1;
            while (j < n && isNumberChar(s[j]))
                ++j;
            // A hidden number becomes a quoted string, the same form masked gives it.
            if (hideDepth >= 0 || pending)
                out += quotedMask;
            else
                out += QStringView(s).mid(i, j - i);
            pending = false;
            i = j;
            continue;
        }
        if (c == u'{' || c == u'[') {
            ++depth;
            // Only the outermost sensitive container sets the mark; nested ones must not move it,
            // or hiding would end too early.
            if (pending && hideDepth < 0)
                hideDepth = depth;
            pending = false;
        } else if (c == u'}' || c == u']') {
            // hideDepth was taken after the opening bracket was counted, so the comparison must
            // come before depth goes down.
            if (hideDepth == depth)
                hideDepth = -1;
            if (depth > 0)
                --depth;
            // A comma ends the wait for a value, and so does a letter: true, false and null stay
            // visible, as they do in masked. Spaces and the colon leave pending set.
            pending = false;
        } else if (c == u',' || c.isLetter()) {
            pending = false;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

QString maskText()
{
    return QString(8, QChar(0x2022));
}

bool isSensitiveHeader(QStringView name)
{
    const QString lower = name.toString().toLower();
    return listed(headerNames, QStringView(lower)) || holdsPart(headerParts, QStringView(lower));
}

bool isSensitiveKey(QStringView key)
{
    // Dropping "_" and "-" lets one entry cover several spellings: "API-Key", "api_key" and
    // "apiKey" all become "apikey".
    QString normal;
    normal.reserve(key.size());
    for (QChar c : key)
        if (c != u'_' && c != u'-')
            normal += c;
    normal = normal.toLower();
    return listed(keyNames, QStringView(normal)) || holdsPart(keyParts, QStringView(normal));
}

QString jwt(const QString& text)
{
    // A plain search for the fixed prefix spares the regular expression on text that cannot match.
    if (!text.contains(QStringLiteral("eyJ")))
        return text;
    QString out = text;
    out.replace(jwtPattern(), maskText());
    return out;
}

QString header(const QString& name, const QString& value)
{
    const QString lower = name.toLower();
    if (lower == u"cookie") {
        QStringList pieces;
        // Blank pieces are dropped and the rest rejoined with "; ", so the separators come out
        // uniform whatever the input had.
        for (const QString& piece : value.split(u';', Qt::SkipEmptyParts))
            if (!piece.trimmed().isEmpty())
                pieces << maskCookiePiece(piece);
        return jwt(pieces.join(QStringLiteral("; ")));
    }
    if (lower == u"set-cookie") {
        // Each line is taken as one cookie. Only its first piece is the name and value; attributes
        // such as Path or Max-Age stay readable.
        QStringList lines = value.split(u'\n', Qt::SkipEmptyParts);
        for (QString& line : lines) {
            QStringList parts = line.split(u';', Qt::SkipEmptyParts);
            if (parts.isEmpty())
                continue;
            parts[0] = maskCookiePiece(parts[0]);
            line = parts.join(u';');
        }
        return jwt(lines.join(u'\n'));
    }
    const qsizetype blank = value.indexOf(u' ');
    // "Bearer abc" has its blank at 6 and keeps "Bearer". A first word longer than 12 characters
    // or with anything but letters could be part of the secret, so the whole value is masked.
    if (blank > 0 && blank < value.size() - 1 && blank <= 12) {
        const QStringView scheme = QStringView(value).left(blank);
        if (std::all_of(scheme.begin(), scheme.end(), [](QChar c) { return c.isLetter(); }))
            return scheme.toString() + u' ' + maskText();
    }
    return maskText();
}

QString url(const QString& url)
{
    // The fragment is split off first, because a question mark after "#" belongs to the fragment
    // and not to the query.
    const qsizetype hash = url.indexOf(u'#');
    const QString main = hash < 0 ? url : url.left(hash);
    const qsizetype question = main.indexOf(u'?');
    QString out = maskUserInfo(question < 0 ? main : main.left(question));
    if (question >= 0)
        out += u'?' + maskParts(main.mid(question + 1), true);
    if (hash >= 0)
        out += u'#' + maskFragment(url.mid(hash + 1));
    // The last pass covers the parts masked by no name, such as a token inside the path.
    return jwt(out);
}

JSONValue masked(const JSONValue& value, bool hide)
{
    switch (value.type()) {
    case JSONValue::Type::String:
        // Strings under harmless keys are still searched for token-shaped runs.
        return hide ? JSONValue(maskText()) : JSONValue(jwt(value.toString()));
    case JSONValue::Type::Number:
        return hide ? JSONValue(maskText()) : value;
    case JSONValue::Type::Array: {
        JSONArray items;
        items.reserve(value.toArray().size());
        for (const JSONValue& item : value.toArray())
            items.push_back(masked(item, hide));
        return JSONValue(std::move(items));
    }
    case JSONValue::Type::Object: {
        std::vector<JSONObject::Member> members;
        members.reserve(std::size_t(value.size()));
        // Once set, hide is passed down to every descendant. The keys themselves do not change, so
        // the members stay in the order fromSortedMembers relies on.
        for (const auto& [key, member] : value.toObject())
            members.emplace_back(key, masked(member, hide || isSensitiveKey(key)));
        return JSONValue(JSONObject::fromSortedMembers(std::move(members)));
    }
    // Booleans and null are left as they are, even below a sensitive key.
    default:
        return value;
    }
}

namespace {

// The line breaks in the pretty text of `value`, which starts on line
// `start`. Values starting on a line up to `last` are copied into `out`:
// the kept text then differs from the whole only from line `last` on (a
// comma dropped there, brackets closed early after it).
qsizetype outline(const JSONValue& value, bool hide, bool mask, qsizetype start, qsizetype last, JSONValue* out)
{
    switch (value.type()) {
    case JSONValue::Type::Array: {
        const JSONArray& items = value.toArray();
        JSONArray kept;
        qsizetype breaks = 0;
        for (const JSONValue& item : items) {
            const qsizetype at = start + breaks + 1;
            if (out && at <= last) {
                // The slot is added first and filled by the recursive call. The pointer to it
                // stays valid because kept does not grow until that call returns.
                kept.emplace_back();
                breaks += 1 + outline(item, hide, mask, at, last, &kept.back());
            } else {
                breaks += 1 + outline(item, hide, mask, at, last, nullptr);
            }
        }
        if (out)
            *out = JSONValue(std::move(kept));
        // An empty container is written on a single line, so it adds no break.
        return items.empty() ? 0 : breaks + 1;
    }
    case JSONValue::Type::Object: {
        const JSONObject& members = value.toObject();
        std::vector<JSONObject::Member> kept;
        qsizetype breaks = 0;
        for (const auto& [key, member] : members) {
            const qsizetype at = start + breaks + 1;
            if (out && at <= last) {
                kept.emplace_back(key, JSONValue());
                const bool hideBelow = mask && (hide || isSensitiveKey(key));
                breaks += 1 + outline(member, hideBelow, mask, at, last, &kept.back().second);
            } else {
                // Only counted: what it would hide does not matter.
                breaks += 1 + outline(member, false, false, at, last, nullptr);
            }
        }
        if (out)
            *out = JSONValue(JSONObject::fromSortedMembers(std::move(kept)));
        return members.isEmpty() ? 0 : breaks + 1;
    }
    default:
        if (out)
            *out = mask ? masked(value, hide) : value;
        return 0;
    }
}

} // namespace

Head head(const JSONValue& value, qsizetype lines, bool mask)
{
    Head h;
    // Lines count from 0, so an item starting on line `lines` is just beyond the wanted part.
    // Keeping it gives the item before it its comma. The added 1 turns line breaks into a number
    // of lines.
    h.totalLines = outline(value, false, mask, 0, std::max<qsizetype>(0, lines), &h.value) + 1;
    return h;
}

MaskedBody maskBody(const QString& text)
{
    if (const auto tree = JSONValue::parse(text)) {
        const Written written = writeTree(masked(*tree, false));
        return {written.text, written.ok};
    }
    // From here on the text did not parse. The opening bracket alone decides whether the JSON
    // scanner is used.
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'{') || trimmed.startsWith(u'[')) {
        const QString lenient = jwt(lenientMask(trimmed));
        // Masking can mend what broke the parse (a number like 01 under a
        // key); the result then takes the JSON road, so masking it again
        // gives the same text.
        if (const auto tree = JSONValue::parse(lenient)) {
            const Written written = writeTree(masked(*tree, false));
            return {written.text, written.ok};
        }
        return {lenient, false};
    }
    // Form data has an equals sign and no blanks or line breaks inside; a sentence that merely
    // contains "=" goes to the plain text case.
    const bool form = !trimmed.isEmpty() && trimmed.contains(u'=')
        && std::none_of(trimmed.begin(), trimmed.end(), [](QChar c) { return isBlank(c) || c == u'\n' || c == u'\r'; });
    if (form)
        return {jwt(maskParts(trimmed, false)), false};
    return {jwt(text), false};
}

QString body(const QString& text)
{
    return maskBody(text).text;
}

} // namespace mirelto::ShareMask
