#include "ui/BidiText.h"

#include <QGuiApplication>

#include <vector>

namespace mirelto::BidiText {

namespace {

enum class Strength { rtl, ltr, neutral };

// The code point at `i` and the index after it.
char32_t codePointAt(QStringView text, qsizetype i, qsizetype& after)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        after = i + 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    after = i + 1;
    return c.unicode();
}

Strength strength(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
        return Strength::rtl;
    case QChar::DirL:
    case QChar::DirEN:
        return Strength::ltr;
    default:
        return Strength::neutral;
    }
}

// Marks that belong to the run they touch: "/v1", "$HOME", "-3", ".env",
// ":9797", "\"cart\"", "checkout/", "50%". Sentence punctuation (". , ; ! ?")
// belongs to the sentence around the run and stays outside.
bool leadsRun(char16_t c)
{
    return QStringView(u"/\\$#@~([{\"'<+-.:*&").contains(QChar(c));
}

bool trailsRun(char16_t c)
{
    return QStringView(u"/\\%)]}\"'>*:+#\u00B0").contains(QChar(c));
}

char16_t closerOf(char16_t c)
{
    switch (c) {
    case u'(':
        return u')';
    case u'[':
        return u']';
    case u'{':
        return u'}';
    default:
        return 0;
    }
}

bool closer(char16_t c)
{
    return c == u')' || c == u']' || c == u'}';
}

// Drops a bracket at either end of [start, end) whose partner lies outside,
// so that "(2.0 MB)" isolates "2.0 MB" and leaves the pair to the sentence.
void balance(QStringView line, qsizetype& start, qsizetype& end)
{
    bool changed = true;
    while (changed && start < end) {
        changed = false;
        std::vector<char16_t> open;
        qsizetype unmatchedCloserAtEnd = -1;
        for (qsizetype i = start; i < end; ++i) {
            const char16_t c = line[i].unicode();
            if (closerOf(c)) {
                open.push_back(c);
            } else if (closer(c)) {
                if (!open.empty() && closerOf(open.back()) == c)
                    open.pop_back();
                else if (i == end - 1)
                    unmatchedCloserAtEnd = i;
            }
        }
        if (unmatchedCloserAtEnd >= 0) {
            --end;
            changed = true;
        } else if (!open.empty() && closerOf(line[start].unicode())) {
            ++start;
            changed = true;
        }
    }
}

void isolateLine(QStringView line, QString& out)
{
    bool anyRtl = false;
    bool anyLtr = false;
    bool anyMark = false;
    for (qsizetype i = 0, after = 0; i < line.size(); i = after) {
        const char32_t c = codePointAt(line, i, after);
        const Strength s = strength(c);
        anyRtl = anyRtl || s == Strength::rtl;
        anyLtr = anyLtr || s == Strength::ltr;
        anyMark = anyMark || !QChar::isSpace(c);
    }
    // Without a right-to-left letter a text reads left to right: also one of
    // marks alone, as "$:" or "{}".
    if (!anyRtl) {
        if (!anyMark) {
            out += line;
            return;
        }
        out += QChar(leftToRightIsolate);
        out += line;
        out += QChar(popIsolate);
        return;
    }
    if (!anyLtr) {
        out += line;
        return;
    }
    // Each run reaches from a left-to-right letter or digit to the last one
    // before the next right-to-left letter, with the marks that touch it.
    qsizetype copied = 0;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        qsizetype after = 0;
        const char32_t c = codePointAt(line, i, after);
        if (strength(c) != Strength::ltr) {
            i = after;
            continue;
        }
        qsizetype start = i;
        qsizetype end = after;
        for (qsizetype k = after, next = 0; k < n; k = next) {
            const Strength s = strength(codePointAt(line, k, next));
            if (s == Strength::rtl)
                break;
            if (s == Strength::ltr)
                end = next;
        }
        while (start > copied && leadsRun(line[start - 1].unicode()))
            --start;
        while (end < n && trailsRun(line[end].unicode()))
            ++end;
        balance(line, start, end);
        out += line.mid(copied, start - copied);
        out += QChar(leftToRightIsolate);
        out += line.mid(start, end - start);
        out += QChar(popIsolate);
        // Balancing gives back only marks outside the letters and digits.
        copied = i = end;
    }
    out += line.mid(copied);
}

} // namespace

QString isolated(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    qsizetype from = 0;
    // Each line on its own: an isolate ends with its paragraph.
    while (true) {
        const qsizetype nl = text.indexOf(u'\n', from);
        isolateLine(text.mid(from, nl < 0 ? text.size() - from : nl - from), out);
        if (nl < 0)
            break;
        out += u'\n';
        from = nl + 1;
    }
    return out;
}

QString shown(const QString& text, Qt::LayoutDirection direction)
{
    // A painter of an image or of a widget's render() has no direction of its
    // own and lays a text out by its first letter.
    const bool rightToLeft = direction == Qt::RightToLeft
        || (direction == Qt::LayoutDirectionAuto && QGuiApplication::layoutDirection() == Qt::RightToLeft);
    return rightToLeft ? isolated(text) : text;
}

QString plain(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() != leftToRightIsolate && c.unicode() != popIsolate)
            out += c;
    }
    return out;
}

} // namespace mirelto::BidiText
