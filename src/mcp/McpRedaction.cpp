#include "mcp/McpRedaction.h"

#include <QUrl>

namespace mirelto::McpRedaction {

namespace {

// Unicode properties make \s match every white-space character, not only ASCII.
QRegularExpression compiled(const QString& pattern, bool caseInsensitive)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

const QString& encodedRedacted()
{
    static const QString text = QStringLiteral("%5Bredacted%5D");
    return text;
}

} // namespace

const QRegularExpression& sensitiveHeader()
{
    static const QRegularExpression re = compiled(
        QStringLiteral("^(authorization|proxy-authorization|cookie|set-cookie|x-api-key|x-auth-token|x-access-token|"
                       "x-csrf-token|x-xsrf-token)$"),
        true);
    return re;
}

const QRegularExpression& sensitiveKey()
{
    static const QRegularExpression re =
        compiled(QStringLiteral("(pass(word)?|secret|token|api[_-]?key|auth|session|cookie|card|cvv|cvc|pin|ssn|otp)"), true);
    return re;
}

const QRegularExpression& bearer()
{
    // Any letter case: "bearer" written in lower case carries the same secret.
    static const QRegularExpression re = compiled(QStringLiteral("(Bearer\\s+)[A-Za-z0-9._~+/=-]+"), true);
    return re;
}

const QRegularExpression& queryPair()
{
    static const QRegularExpression re =
        compiled(QStringLiteral("((?:pass(?:word)?|secret|token|api[_-]?key|session)=)[^&\\s]+"), true);
    return re;
}

HeaderMap headers(const HeaderMap& headers, bool on)
{
    if (!on)
        return headers;
    HeaderMap out;
    for (const auto& [name, value] : headers)
        out.emplace(name, sensitiveHeader().match(name).hasMatch() ? redacted() : value);
    return out;
}

QString textPatterns(const QString& text)
{
    QString out = text;
    // Both patterns need these, and most texts have neither.
    if (out.contains(u'='))
        out.replace(queryPair(), QStringLiteral("\\1") + redacted());
    if (out.contains(u"bearer", Qt::CaseInsensitive))
        out.replace(bearer(), QStringLiteral("\\1") + redacted());
    return out;
}

JSONValue json(const JSONValue& value)
{
    if (value.isArray()) {
        JSONArray items;
        items.reserve(size_t(value.size()));
        for (const JSONValue& item : value.toArray())
            items.push_back(json(item));
        return JSONValue(std::move(items));
    }
    if (!value.isObject())
        return value;
    std::vector<JSONObject::Member> members;
    members.reserve(size_t(value.size()));
    for (const auto& [key, member] : value.toObject()) {
        if (member.isString() || member.isNumber() || member.isBool()) {
            if (sensitiveKey().match(key).hasMatch())
                members.emplace_back(key, JSONValue(redacted()));
            else if (member.isString())
                members.emplace_back(key, JSONValue(textPatterns(member.toString())));
            else
                members.emplace_back(key, member);
        } else {
            members.emplace_back(key, json(member));
        }
    }
    return JSONValue(JSONObject::fromSortedMembers(std::move(members)));
}

QString text(const QString& text, bool on)
{
    if (!on || text.isEmpty())
        return text;
    qsizetype first = 0;
    while (first < text.size() && text[first].isSpace())
        ++first;
    if (first < text.size() && (text[first] == u'{' || text[first] == u'[')) {
        const JSONParseResult parsed = JSONValue::parseUtf8(text.toUtf8());
        if (parsed && (parsed.value->isObject() || parsed.value->isArray())) {
            const JSONWriteResult written = json(*parsed.value).write({});
            if (written.ok)
                return QString::fromUtf8(written.bytes);
        }
    }
    return textPatterns(text);
}

QString url(const QString& url, bool on)
{
    if (!on)
        return url;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return url;
    QString out = url;
    // The query is what lies between the first "?" and the "#"; a valid URL
    // has no "?" before it.
    const qsizetype fragment = out.indexOf(u'#');
    const qsizetype question = out.indexOf(u'?');
    if (parsed.hasQuery() && question >= 0 && (fragment < 0 || question < fragment)) {
        const qsizetype end = fragment < 0 ? out.size() : fragment;
        const QStringList items = out.mid(question + 1, end - question - 1).split(u'&');
        QStringList rebuilt;
        for (const QString& item : items) {
            const qsizetype eq = item.indexOf(u'=');
            const QString rawName = eq < 0 ? item : item.left(eq);
            const QString name = QUrl::fromPercentEncoding(rawName.toUtf8());
            rebuilt << (!item.isEmpty() && sensitiveKey().match(name).hasMatch() ? rawName + u'=' + encodedRedacted()
                                                                                  : item);
        }
        out = out.left(question + 1) + rebuilt.join(u'&') + out.mid(end);
    }
    // A password in the user information: "scheme://user:password@host".
    if (!parsed.password().isEmpty()) {
        const qsizetype authority = out.indexOf(QStringLiteral("://"));
        if (authority >= 0) {
            const qsizetype from = authority + 3;
            qsizetype to = from;
            while (to < out.size() && out[to] != u'/' && out[to] != u'?' && out[to] != u'#')
                ++to;
            const qsizetype at = out.lastIndexOf(u'@', to - 1);
            const qsizetype colon = at > from ? out.indexOf(u':', from) : -1;
            if (at >= from && colon >= 0 && colon < at)
                out = out.left(colon + 1) + encodedRedacted() + out.mid(at);
        }
    }
    return out;
}

} // namespace mirelto::McpRedaction
