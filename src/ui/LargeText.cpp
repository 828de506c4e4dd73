#include "ui/LargeText.h"

#include <algorithm>

namespace mirelto::LargeText {

bool editable(QStringView text)
{
    if (text.size() > maxEditableChars)
        return false;
    qsizetype run = 0;
    for (QChar c : text) {
        if (c == u'\n' || c == u'\r')
            run = 0;
        else if (++run > maxEditableLine)
            return false;
    }
    return true;
}

QString preview(QStringView text, qsizetype maxChars, qsizetype maxLine)
{
    QString out;
    out.reserve(std::min(text.size(), maxChars) + 16);
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (out.size() >= maxChars) {
            out += u'…';
            break;
        }
        const QChar c = text[i];
        if (c == u'\n') {
            run = 0;
            out += c;
            continue;
        }
        if (run == maxLine) {
            out += u'…';
            // The rest of a cut line is skipped in one bounded search: a line
            // longer still ends the preview, which need not read megabytes.
            const qsizetype window = std::min(text.size() - i, qsizetype(256 * 1024));
            const qsizetype next = text.sliced(i, window).indexOf(u'\n');
            if (next < 0)
                break;
            i += next - 1;
            continue;
        }
        // Never split a surrogate pair at the cut.
        if (++run == maxLine && c.isHighSurrogate())
            continue;
        out += c;
    }
    return out;
}

} // namespace mirelto::LargeText
