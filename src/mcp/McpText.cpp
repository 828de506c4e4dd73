#include "mcp/McpText.h"

#include <QTextBoundaryFinder>

namespace mirelto::McpText {

qsizetype characters(QStringView text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

QString prefix(const QString& text, qsizetype count, qsizetype* total)
{
    // A cluster takes at least one code unit, so a text this short holds no
    // more clusters than the count.
    if (text.size() <= count) {
        if (total)
            *total = text.size() <= 1 ? text.size() : characters(text);
        return text;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), text.size());
    qsizetype n = 0;
    qsizetype cut = -1;
    qsizetype at = 0;
    while ((at = finder.toNextBoundary()) > 0) {
        if (++n == count) {
            cut = at;
            if (!total)
                break;
        }
    }
    if (total)
        *total = n;
    // Fewer clusters than the count, or exactly as many.
    if (cut < 0 || cut >= text.size())
        return text;
    return text.left(cut);
}

} // namespace mirelto::McpText
