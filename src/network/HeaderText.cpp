#include "network/HeaderText.h"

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

} // namespace mirelto::HeaderText
