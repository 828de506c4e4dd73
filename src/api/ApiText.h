#pragma once

#include <QStringView>

namespace mirelto {

// The text without the spaces and tabs at either end (line breaks stay).
inline QStringView trimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.sliced(start, end - start);
}

} // namespace mirelto
