/*
 * Converts between header text and a map of names to values, and looks up the content type in such
 * a map. parse() walks the text line by line and splits at the first colon, so a value may hold
 * colons itself. format() writes the entries back in its own sort order.
 */
#include "platform/HeaderText.h"

#include "json/JSONValue.h"

#include <algorithm>
#include <vector>

namespace mirelto::HeaderText {

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

} // namespace

std::map<QString, QString> parse(const QString& text)
{
    std::map<QString, QString> result;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // "A: 1\r\nB:2:3" gives A = "1" and B = "2:3"; the empty piece between the carriage return and
    // the line feed is skipped.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && !isLineBreak(text[end]))
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        if (!line.isEmpty()) {
            const qsizetype colon = line.indexOf(u':');
            if (colon >= 0) {
                const QString name = trimmedBlanks(line.left(colon));
                if (!name.isEmpty())
                    result[name] = trimmedBlanks(line.mid(colon + 1));
            }
        }
        if (end >= n)
            break;
        // A carriage return and line feed count as one break; empty lines are
        // skipped anyway, so stepping over one character at a time is enough.
        start = end + 1;
    }
    return result;
}

QString format(const std::map<QString, QString>& headers)
{
    // Pointers into `headers` are sorted instead of copies of the strings. The map's own order
    // compares UTF-16 units, hence the separate sort.
    std::vector<const std::pair<const QString, QString>*> sorted;
    sorted.reserve(headers.size());
    for (const auto& entry : headers)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return JSONObject::keyLess(a->first, b->first); });
    QString text;
    for (const auto* entry : sorted) {
        if (!text.isEmpty())
            text += u'\n';
        text += entry->first + QStringLiteral(": ") + entry->second;
    }
    return text;
}

} // namespace mirelto::HeaderText

namespace mirelto {

std::optional<std::pair<QString, QString>> contentTypeHeader(const std::map<QString, QString>& headers)
{
    // Names differing in letter case are separate map keys; "Content-Type" sorts before
    // "content-type" and is found first.
    for (const auto& [name, value] : headers)
        if (name.toLower() == u"content-type")
            return std::pair(name, value);
    return std::nullopt;
}

} // namespace mirelto
