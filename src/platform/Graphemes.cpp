/*
 * Cuts text into grapheme clusters with Qt's boundary finder, with positions and sizes in UTF-16
 * code units. split() builds its pieces from the end positions of ends(). count() and elided()
 * walk the boundaries themselves and so build no list.
 */
#include "platform/Graphemes.h"

#include <QTextBoundaryFinder>

namespace mirelto::Graphemes {

std::vector<qsizetype> ends(const QString& text)
{
    std::vector<qsizetype> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype next = finder.toNextBoundary();
        // A boundary that does not advance, such as the -1 after the last one, becomes the text's
        // size, so the loop ends and the last entry is text.size().
        if (next <= at)
            next = text.size();
        out.push_back(next);
        at = next;
    }
    return out;
}

std::vector<Grapheme> split(const QString& text)
{
    std::vector<Grapheme> out;
    qsizetype start = 0;
    for (qsizetype end : ends(text)) {
        Grapheme g;
        g.text = text.mid(start, end - start);
        const QChar c = g.text.at(0);
        if (c.isHighSurrogate() && g.text.size() > 1 && g.text.at(1).isLowSurrogate())
            g.first = QChar::surrogateToUcs4(c, g.text.at(1));
        else
            g.first = c.unicode();
        out.push_back(std::move(g));
        start = end;
    }
    return out;
}

qsizetype count(const QString& text)
{
    // Plain ASCII without CR has one cluster per code unit.
    bool simple = true;
    for (QChar c : text)
        if (c.unicode() >= 0x7F || c == u'\r') {
            simple = false;
            break;
        }
    if (simple)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype next = finder.toNextBoundary();
        at = next <= at ? text.size() : next;
        ++n;
    }
    return n;
}

QString elided(const QString& text, qsizetype limit)
{
    // A cluster takes at least one code unit, so a text this short cannot exceed the limit.
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    for (qsizetype i = 0; i < limit; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Reaching the end within `limit` clusters means nothing is left to cut off.
        if (next == -1 || next >= text.size())
            return text;
        cut = next;
    }
    return text.left(cut) + QChar(0x2026);
}

} // namespace mirelto::Graphemes
