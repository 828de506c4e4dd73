#include "mcp/McpText.h"

#include <QTextBoundaryFinder>

namespace mirelto::McpText {

namespace {

bool ascii(char16_t c)
{
    return c < 0x80;
}

// Walks the clusters of a text, stopping after `count` of them when no
// total is wanted. Two ASCII characters are always apart, except CR LF, so
// only the stretches around other characters need the boundary rules; long
// ASCII texts are counted at the speed of a scan.
struct Walk {
    QStringView text;
    qsizetype count;
    bool wantTotal;
    qsizetype clusters = 0;
    qsizetype cut = -1;

    // Notes a cluster ending at `end`; false once the walk may stop.
    bool note(qsizetype end)
    {
        if (++clusters == count)
            cut = end;
        return wantTotal || clusters < count;
    }

    void run()
    {
        const qsizetype size = text.size();
        qsizetype i = 0;
        while (i < size) {
            const char16_t c = text[i].unicode();
            if (ascii(c) && c != u'\r') {
                // A run of ASCII characters other than CR is one cluster
                // each, except its last when a combining mark follows.
                qsizetype j = i + 1;
                while (j < size && ascii(text[j].unicode()) && text[j] != u'\r')
                    ++j;
                const qsizetype runEnd = j < size && !ascii(text[j].unicode()) ? j - 1 : j;
                if (runEnd > i) {
                    const qsizetype n = runEnd - i;
                    if (clusters < count && clusters + n >= count)
                        cut = i + (count - clusters);
                    clusters += n;
                    if (!wantTotal && clusters >= count)
                        return;
                    i = runEnd;
                    continue;
                }
            }
            const bool next = i + 1 < size;
            if (ascii(c) && (!next || ascii(text[i + 1].unicode()))) {
                const qsizetype end = (c == u'\r' && next && text[i + 1] == u'\n') ? i + 2 : i + 1;
                if (!note(end))
                    return;
                i = end;
                continue;
            }
            // A stretch that ends where two ASCII characters meet (not CR LF).
            qsizetype end = i + 1;
            while (end < size) {
                const char16_t a = text[end - 1].unicode();
                const char16_t b = text[end].unicode();
                if (ascii(a) && ascii(b) && !(a == u'\r' && b == u'\n'))
                    break;
                ++end;
            }
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data() + i, end - i);
            qsizetype at = 0;
            while ((at = finder.toNextBoundary()) > 0) {
                if (!note(i + at))
                    return;
            }
            i = end;
        }
    }
};

} // namespace

qsizetype characters(QStringView text)
{
    Walk walk {text, -1, true};
    walk.run();
    return walk.clusters;
}

QString prefix(const QString& text, qsizetype count, qsizetype* total)
{
    // A cluster takes at least one code unit, so a text this short holds no
    // more clusters than the count.
    if (text.size() <= count && !total)
        return text;
    Walk walk {text, count, total != nullptr};
    walk.run();
    if (total)
        *total = walk.clusters;
    // Fewer clusters than the count, or exactly as many.
    if (walk.cut < 0 || walk.cut >= text.size())
        return text;
    return text.left(walk.cut);
}

} // namespace mirelto::McpText
