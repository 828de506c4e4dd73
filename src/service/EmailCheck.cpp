#include "service/EmailCheck.h"

namespace mirelto {

const QRegularExpression& emailPattern()
{
    static const QRegularExpression re(QStringLiteral(
        "^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
        "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$"));
    return re;
}

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool validEmail(const QString& text)
{
    const QString trimmed = trimSpacesAndTabs(text);
    // More than 254 code units is more than 254 user-perceived characters or
    // holds one that is not ASCII, which the pattern refuses either way; so
    // the count needs no segmentation, even of a pasted megabyte.
    return trimmed.size() <= 254 && matchesAddress(trimmed);
}

bool matchesAddress(const QString& text)
{
    // "$" also matches before a final line break, which no address holds.
    const QRegularExpressionMatch match = emailPattern().match(text);
    return match.hasMatch() && match.capturedEnd() == text.size();
}

} // namespace mirelto
