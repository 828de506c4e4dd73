#include "api/ApiEditing.h"

#include "api/ApiVariables.h"
#include "store/JSONValue.h"
#include "ui/Pretty.h"

#include <QHash>

#include <algorithm>
#include <deque>

namespace mirelto::ApiEditing {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// White space and the Unicode space separators at both ends.
QStringView trimmed(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].isSpace())
        ++begin;
    while (end > begin && s[end - 1].isSpace())
        --end;
    return s.sliced(begin, end - begin);
}

template <class Visit>
void eachLine(const QString& text, Visit visit)
{
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i < all.size() && !isLineBreak(all[i]))
            continue;
        if (i > start)
            visit(all.sliced(start, i - start));
        start = i + 1;
    }
}

ApiPair parseLine(QStringView line)
{
    ApiPair p;
    p.enabled = true;
    if (line.startsWith(u"//")) {
        p.enabled = false;
        line = trimmed(line.sliced(2));
    }
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) {
        p.key = line.toString();
    } else {
        p.key = trimmed(line.first(colon)).toString();
        p.value = trimmed(line.sliced(colon + 1)).toString();
    }
    return p;
}

QString matchKey(const ApiPair& p)
{
    return p.key + QChar(0) + p.value + QChar(p.enabled ? u'1' : u'0');
}

} // namespace

QString bulkText(const std::vector<ApiPair>& pairs)
{
    QString out;
    bool first = true;
    for (const ApiPair& p : pairs) {
        if (p.isBlank())
            continue;
        if (!first)
            out += QLatin1Char('\n');
        first = false;
        if (!p.enabled)
            out += QStringLiteral("//");
        out += p.key + QStringLiteral(": ") + p.value;
    }
    return out;
}

std::vector<ApiPair> parseBulk(const QString& text) { return parseBulk(text, {}); }

std::vector<ApiPair> parseBulk(const QString& text, const std::vector<ApiPair>& existing)
{
    QHash<QString, std::deque<size_t>> unmatched;
    for (size_t i = 0; i < existing.size(); ++i)
        unmatched[matchKey(existing[i])].push_back(i);
    std::vector<ApiPair> out;
    eachLine(text, [&](QStringView raw) {
        const QStringView line = trimmed(raw);
        if (line.isEmpty())
            return;
        ApiPair p = parseLine(line);
        auto it = unmatched.isEmpty() ? unmatched.end() : unmatched.find(matchKey(p));
        if (it != unmatched.end() && !it->empty()) {
            const ApiPair& same = existing[it->front()];
            it->pop_front();
            p.id = same.id;
            p.file = same.file;
        } else {
            p.id = ApiPair::make().id;
        }
        out.push_back(std::move(p));
    });
    return out;
}

ApiPair readRow(const std::vector<ApiPair>& pairs, const ApiPair& ghost, const QString& id)
{
    if (id == ghost.id)
        return ghost;
    for (const ApiPair& p : pairs) {
        if (p.id == id)
            return p;
    }
    return ApiPair::make();
}

bool writeRow(std::vector<ApiPair>& pairs, ApiPair& ghost, const ApiPair& value)
{
    if (value.id == ghost.id) {
        if (value.isBlank() && !value.file) {
            ghost = value;
            return false;
        }
        pairs.push_back(value);
        ghost = ApiPair::make();
        return true;
    }
    for (ApiPair& p : pairs) {
        if (p.id != value.id)
            continue;
        if (p == value)
            return false;
        p = value;
        return true;
    }
    return false;
}

bool removeRow(std::vector<ApiPair>& pairs, const QString& id)
{
    const auto before = pairs.size();
    // A copy: the id may be a member of the list being erased.
    const QString target = id;
    std::erase_if(pairs, [&](const ApiPair& p) { return p.id == target; });
    return pairs.size() != before;
}

Beautified beautify(const QString& body)
{
    QString pretty = Pretty::json(body);
    if (pretty != body)
        return {std::move(pretty), false};
    // Unchanged: already pretty, a template, or not JSON at all. A template
    // gets no message whether or not it parses.
    if (body.contains(QLatin1String("{{")) && ApiVariables::placeholder().match(body).hasMatch())
        return {};
    return {std::nullopt, !JSONValue::parse(body)};
}

} // namespace mirelto::ApiEditing
