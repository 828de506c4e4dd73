#include "api/ApiEditing.h"

#include "platform/PlainText.h"
#include "api/ApiVariables.h"
#include "ui/Pretty.h"

#include <QHash>

#include <algorithm>

namespace mirelto::ApiEditing {

namespace {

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

// A parsed line as views into the text, so matching it allocates nothing.
struct Line {
    QStringView key;
    QStringView value;
    bool enabled = true;
    bool operator==(const Line&) const = default;
};

size_t qHash(const Line& l, size_t seed = 0) { return qHashMulti(seed, l.key, l.value, l.enabled); }

Line parseLine(QStringView line)
{
    Line l;
    if (line.startsWith(u"//")) {
        l.enabled = false;
        line = trimmed(line.sliced(2));
    }
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) {
        l.key = line;
    } else {
        l.key = trimmed(line.first(colon));
        l.value = trimmed(line.sliced(colon + 1));
    }
    return l;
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
    // Lines are matched in list order while they follow the list (a
    // keystroke changes one line); from the first that does not, the rest
    // of the list is looked up by line, equal lines taking equal pairs in
    // turn. Either way a line takes the first unmatched equal pair.
    size_t inOrder = 0;
    bool hashed = false;
    QHash<Line, qsizetype> first;
    std::vector<qsizetype> next;
    auto buildIndex = [&] {
        hashed = true;
        next.assign(existing.size(), -1);
        first.reserve(qsizetype(existing.size() - inOrder));
        for (qsizetype i = qsizetype(existing.size()) - 1; i >= qsizetype(inOrder); --i) {
            const ApiPair& p = existing[size_t(i)];
            const Line line {p.key, p.value, p.enabled};
            auto it = first.find(line);
            if (it == first.end()) {
                first.insert(line, i);
            } else {
                next[size_t(i)] = *it;
                *it = i;
            }
        }
    };
    auto match = [&](const Line& line) -> const ApiPair* {
        if (!hashed && inOrder < existing.size()) {
            const ApiPair& p = existing[inOrder];
            if (Line {p.key, p.value, p.enabled} == line) {
                ++inOrder;
                return &p;
            }
            buildIndex();
        }
        if (!hashed)
            return nullptr;
        auto it = first.find(line);
        if (it == first.end() || *it < 0)
            return nullptr;
        const ApiPair* p = &existing[size_t(*it)];
        *it = next[size_t(*it)];
        return p;
    };

    std::vector<ApiPair> out;
    out.reserve(existing.size());
    eachLine(text, [&](QStringView raw) {
        const QStringView trimmedLine = trimmed(raw);
        if (trimmedLine.isEmpty())
            return;
        const Line line = parseLine(trimmedLine);
        ApiPair p;
        p.key = line.key.toString();
        p.value = line.value.toString();
        p.enabled = line.enabled;
        if (const ApiPair* same = match(line)) {
            p.id = same->id;
            p.file = same->file;
        } else {
            p.id = newRecordId();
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
    bool strict = false;
    QString pretty = Pretty::json(body, &strict);
    if (pretty != body)
        return {std::move(pretty), false};
    // Unchanged: already pretty, a template, or not JSON at all. A template
    // gets no message whether or not it parses.
    if (body.contains(QLatin1String("{{")) && ApiVariables::placeholder().match(body).hasMatch())
        return {};
    return {std::nullopt, !strict};
}

} // namespace mirelto::ApiEditing
