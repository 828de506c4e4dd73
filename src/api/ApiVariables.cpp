#include "api/ApiVariables.h"

#include "api/ApiHistoryEntry.h"
#include "api/TestData.h"

#include <QDateTime>
#include <QRegularExpression>

namespace mirelto {

namespace {

// The name between the braces without the white space around it; when there
// is nothing but white space, its last character (as "\s*(.+?)\s*" gives).
QString nameOf(QStringView inner)
{
    qsizetype start = 0;
    qsizetype end = inner.size();
    while (start < end && inner[start].isSpace())
        ++start;
    if (start == end)
        return inner.last(1).toString();
    while (end > start && inner[end - 1].isSpace())
        --end;
    return inner.sliced(start, end - start).toString();
}

} // namespace

// The blanks around the name are cut off in code rather than by "\s*" in the
// pattern, which would backtrack on long runs of blanks without closing
// braces; the matches are the same.
const QRegularExpression& ApiVariables::placeholder()
{
    static const QRegularExpression compiled(QStringLiteral("\\{\\{([^{}]+)\\}\\}"));
    return compiled;
}

std::optional<QString> ApiVariables::value(const QString& name) const
{
    if (const auto it = values.constFind(name); it != values.cend())
        return *it;
    if (name == u"$timestamp")
        return QString::number(QDateTime::currentSecsSinceEpoch());
    if (name == u"$isoTimestamp")
        return ApiDates::write(QDateTime::currentDateTimeUtc());
    if (name == u"$guid" || name == u"$uuid" || name == u"$randomUUID")
        return TestData::uuid();
    return TestData::value(name);
}

QStringList ApiVariables::references(const QString& text)
{
    QStringList names;
    if (!text.contains(QLatin1String("{{")))
        return names;
    QRegularExpressionMatchIterator it = placeholder().globalMatch(text);
    while (it.hasNext())
        names.append(nameOf(it.next().capturedView(1)));
    return names;
}

QString ApiVariables::resolve(const QString& text) const
{
    if (!text.contains(QLatin1String("{{")))
        return text;
    QString current = text;
    for (int pass = 0; pass < 4; ++pass) {
        QString out;
        qsizetype copied = 0;
        bool full = false;
        QRegularExpressionMatchIterator it = placeholder().globalMatch(current);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(current).sliced(copied, m.capturedStart() - copied);
            copied = m.capturedStart();
            const std::optional<QString> v = value(nameOf(m.capturedView(1)));
            if (!v)
                continue;
            if (out.size() + v->size() + (current.size() - m.capturedEnd()) > maxLength) {
                full = true;
                break;
            }
            out += *v;
            copied = m.capturedEnd();
        }
        out += QStringView(current).sliced(copied);
        if (full || out == current)
            return out;
        current = std::move(out);
    }
    return current;
}

} // namespace mirelto
