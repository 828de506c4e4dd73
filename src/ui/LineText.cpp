/*
 * Makes text fit for a single drawn line. plain() settles the length first, then looks for a
 * character to replace, and builds a new string only if it finds one or has cut the text.
 */
#include "ui/LineText.h"

namespace mirelto::LineText {

namespace {

bool bidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString plain(QStringView text, qsizetype maxChars)
{
    qsizetype n = text.size();
    bool cut = false;
    // A negative `maxChars` turns the limit off.
    if (maxChars >= 0 && n > maxChars) {
        n = maxChars;
        // The other half of this pair lies beyond the cut, so a limit of 5 can leave 4 characters
        // and the ellipsis.
        if (n > 0 && QChar::isHighSurrogate(text[n - 1].unicode()))
            --n;
        cut = true;
    }
    QString out;
    bool changed = cut;
    for (qsizetype i = 0; i < n && !changed; ++i) {
        const char16_t c = text[i].unicode();
        changed = c < 0x20 || (c >= 0x7F && c < 0xA0) || bidiControl(c);
    }
    if (!changed)
        return text.toString();
    out.reserve(n + 1);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // Tested first, because the control range below contains these three as well.
        if (c == u'\n' || c == u'\r' || c == u'\t')
            out += u' ';
        else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || bidiControl(c))
            out += QChar(0xFFFD);
        else
            out += QChar(c);
    }
    if (cut)
        out += QChar(0x2026);
    return out;
}

} // namespace mirelto::LineText
