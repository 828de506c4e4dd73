#include "mcp/McpRedaction.h"

#include <QHash>
#include <QUrl>

#include <simdjson.h>

#include <cmath>
#include <cstdio>
#include <string_view>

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
    if (!text.contains(u'=') && !text.contains(u"bearer", Qt::CaseInsensitive))
        return text;
    QString out = text;
    // Both patterns need these, and most texts have neither.
    if (out.contains(u'='))
        out.replace(queryPair(), QStringLiteral("\\1") + redacted());
    if (out.contains(u"bearer", Qt::CaseInsensitive))
        out.replace(bearer(), QStringLiteral("\\1") + redacted());
    return out;
}

namespace {

// Keys repeat across the elements of a document, so each is matched once.
using KeyVerdicts = QHash<QString, bool>;

bool sensitive(const QString& key, KeyVerdicts& verdicts)
{
    const auto known = verdicts.constFind(key);
    if (known != verdicts.constEnd())
        return *known;
    const bool verdict = sensitiveKey().match(key).hasMatch();
    verdicts.insert(key, verdict);
    return verdict;
}

JSONValue redactValue(const JSONValue& value, KeyVerdicts& verdicts)
{
    if (value.isArray()) {
        JSONArray items;
        items.reserve(size_t(value.size()));
        for (const JSONValue& item : value.toArray())
            items.push_back(item.isString() ? JSONValue(textPatterns(item.toString())) : redactValue(item, verdicts));
        return JSONValue(std::move(items));
    }
    if (!value.isObject())
        return value;
    std::vector<JSONObject::Member> members;
    members.reserve(size_t(value.size()));
    for (const auto& [key, member] : value.toObject()) {
        if (member.isString() || member.isNumber() || member.isBool()) {
            if (sensitive(key, verdicts))
                members.emplace_back(key, JSONValue(redacted()));
            else if (member.isString())
                members.emplace_back(key, JSONValue(textPatterns(member.toString())));
            else
                members.emplace_back(key, member);
        } else {
            members.emplace_back(key, redactValue(member, verdicts));
        }
    }
    return JSONValue(JSONObject::fromSortedMembers(std::move(members)));
}

} // namespace

JSONValue json(const JSONValue& value)
{
    KeyVerdicts verdicts;
    return redactValue(value, verdicts);
}

namespace {

constexpr int maxDepth = 512;

void appendEscaped(QByteArray& out, std::string_view text)
{
    out.append('"');
    size_t plainFrom = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.data() + plainFrom, qsizetype(i - plainFrom));
        plainFrom = i + 1;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out.append(buf);
        }
        }
    }
    out.append(text.data() + plainFrom, qsizetype(text.size() - plainFrom));
    out.append('"');
}

bool mayHoldSecretText(std::string_view text)
{
    if (text.find('=') != std::string_view::npos)
        return true;
    for (size_t i = 0; i + 6 <= text.size(); ++i) {
        if ((text[i] | 0x20) == 'b' && (text[i + 1] | 0x20) == 'e' && (text[i + 2] | 0x20) == 'a'
            && (text[i + 3] | 0x20) == 'r' && (text[i + 4] | 0x20) == 'e' && (text[i + 5] | 0x20) == 'r')
            return true;
    }
    return false;
}

void appendString(QByteArray& out, std::string_view text)
{
    if (!mayHoldSecretText(text)) {
        appendEscaped(out, text);
        return;
    }
    const QByteArray redactedText = textPatterns(QString::fromUtf8(text.data(), qsizetype(text.size()))).toUtf8();
    appendEscaped(out, std::string_view(redactedText.constData(), size_t(redactedText.size())));
}

// Writes the redacted document straight from the parser's tape, without a
// tree of values: large bodies are the common case here. False when the
// document holds what only the tree reading keeps (such as integers beyond
// 64 bits) or nests too deep.
bool writeRedacted(QByteArray& out, simdjson::dom::element value, KeyVerdicts& verdicts, int depth)
{
    using simdjson::dom::element_type;
    if (depth > maxDepth)
        return false;
    switch (value.type()) {
    case element_type::ARRAY: {
        out.append('[');
        bool first = true;
        for (simdjson::dom::element item : simdjson::dom::array(value)) {
            if (!first)
                out.append(',');
            first = false;
            if (!writeRedacted(out, item, verdicts, depth + 1))
                return false;
        }
        out.append(']');
        return true;
    }
    case element_type::OBJECT: {
        out.append('{');
        bool first = true;
        for (simdjson::dom::key_value_pair field : simdjson::dom::object(value)) {
            if (!first)
                out.append(',');
            first = false;
            appendEscaped(out, field.key);
            out.append(':');
            const element_type kind = field.value.type();
            const bool scalar = kind == element_type::STRING || kind == element_type::INT64 || kind == element_type::UINT64
                || kind == element_type::DOUBLE || kind == element_type::BOOL;
            if (scalar && sensitive(QString::fromUtf8(field.key.data(), qsizetype(field.key.size())), verdicts)) {
                out.append("\"[redacted]\"");
                continue;
            }
            if (!writeRedacted(out, field.value, verdicts, depth + 1))
                return false;
        }
        out.append('}');
        return true;
    }
    case element_type::STRING:
        appendString(out, std::string_view(value));
        return true;
    case element_type::INT64:
        out.append(QByteArray::number(qint64(int64_t(value))));
        return true;
    case element_type::UINT64:
        out.append(QByteArray::number(quint64(uint64_t(value))));
        return true;
    case element_type::DOUBLE: {
        const double d = double(value);
        // Integral doubles came from literals such as 1.0 or 1e3, or from
        // integers too long for 64 bits whose digits only the tree keeps.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) >= 1e15)
            return false;
        out.append(JSONValue::format(d).toLatin1());
        return true;
    }
    case element_type::BOOL:
        out.append(bool(value) ? "true" : "false");
        return true;
    case element_type::NULL_VALUE:
        out.append("null");
        return true;
    }
    return false;
}

std::optional<QString> redactJsonText(const QByteArray& utf8)
{
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(utf8.constData(), size_t(utf8.size())).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    if (root.type() != simdjson::dom::element_type::ARRAY && root.type() != simdjson::dom::element_type::OBJECT)
        return std::nullopt;
    QByteArray out;
    out.reserve(utf8.size() + 64);
    KeyVerdicts verdicts;
    if (!writeRedacted(out, root, verdicts, 1))
        return std::nullopt;
    return QString::fromUtf8(out);
}

} // namespace

QString text(const QString& text, bool on)
{
    if (!on || text.isEmpty())
        return text;
    qsizetype first = 0;
    while (first < text.size() && text[first].isSpace())
        ++first;
    if (first < text.size() && (text[first] == u'{' || text[first] == u'[')) {
        const QByteArray utf8 = text.toUtf8();
        if (std::optional<QString> fast = redactJsonText(utf8))
            return *fast;
        // What the fast reading leaves (long integers, or no JSON at all).
        const JSONParseResult parsed = JSONValue::parseUtf8(utf8);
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
