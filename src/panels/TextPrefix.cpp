/*
 * Shortens a text at whichever comes first, a line limit or a character limit.
 */
#include "panels/TextPrefix.h"

#include <algorithm>

namespace mirelto {

QString textPrefix(QStringView text, int lines, qsizetype chars, bool* cut)
{
    qsizetype end = std::min(text.size(), chars);
    qsizetype from = 0;
    for (int line = 0; line < lines; ++line) {
        const qsizetype nl = text.indexOf(u'\n', from);
        if (nl < 0 || nl >= end)
            break;
        // With two lines, "a\nb\nc" ends at its second break: "a\nb", cut.
        if (line == lines - 1)
            end = nl;
        from = nl + 1;
    }
    if (cut)
        *cut = end < text.size();
    return text.left(end).toString();
}

} // namespace mirelto
