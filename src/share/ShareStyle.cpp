/*
 * Supplies the card's colours and fonts and splits a body line into coloured runs. highlight() is
 * a one-line scanner that keeps no state between lines, so each line is coloured by its own
 * characters alone. It measures in graphemes and cuts the runs out of the original string, so for
 * a line that isn't empty the run texts joined together give the line back. The two font functions
 * choose a family once per process and build a fresh QFont on each call.
 */
#include "share/ShareStyle.h"

#include "share/ShareMask.h"
#include "platform/Graphemes.h"

#include <QFontDatabase>

namespace mirelto::ShareStyle {

QColor text() { return QColor(232, 236, 241); }
QColor secondary() { return QColor(141, 151, 165); }
QColor faint() { return QColor(91, 100, 114); }
QColor key() { return QColor(156, 201, 255); }
QColor string() { return QColor(126, 226, 168); }
QColor number() { return QColor(255, 196, 107); }
QColor literal() { return QColor(216, 166, 255); }
QColor secret() { return QColor(245, 165, 36); }

QColor punctuation()
{
    QColor white(255, 255, 255);
    white.setAlphaF(0.42f);
    return white;
}

namespace {

bool isNumeric(char32_t c)
{
    // Covers the Unicode number categories, not just 0 to 9.
    return QChar::isNumber(c);
}

} // namespace

std::vector<ShareRun> highlight(const QString& line, bool json)
{
    std::vector<ShareRun> runs;
    if (!json) {
        QColor colour = text();
        colour.setAlphaF(0.9f);
        // An empty line becomes one blank, so there is always a run with some text in it.
        runs.push_back({line.isEmpty() ? QStringLiteral(" ") : line, colour, QFont::Normal});
        return runs;
    }
    if (line.isEmpty()) {
        runs.push_back({QStringLiteral(" "), text(), QFont::Normal});
        return runs;
    }
    const std::vector<Graphemes::Grapheme> chars = Graphemes::split(line);
    const qsizetype n = qsizetype(chars.size());
    // Offsets of each character in the line, so a token is one slice of it.
    std::vector<qsizetype> offsets(std::size_t(n) + 1, 0);
    // Entry i is where grapheme i starts in UTF-16 units, and the extra last entry is the line's
    // length. Graphemes of sizes 1, 2 and 1 give 0, 1, 3, 4, so slice(1, 3) takes three units from
    // position 1.
    for (qsizetype i = 0; i < n; ++i)
        offsets[std::size_t(i + 1)] = offsets[std::size_t(i)] + chars[std::size_t(i)].text.size();
    auto slice = [&](qsizetype from, qsizetype to) {
        return line.mid(offsets[std::size_t(from)], offsets[std::size_t(to)] - offsets[std::size_t(from)]);
    };
    auto first = [&](qsizetype i) { return chars[std::size_t(i)].first; };
    auto add = [&](qsizetype from, qsizetype to, const QColor& colour, QFont::Weight weight) {
        runs.push_back({slice(from, to), colour, weight});
    };
    const QString mask = ShareMask::maskText();

    qsizetype i = 0;
    // Each branch adds one run and moves i past it, which ends the loop and loses no text. For
    // example, "a": -1.5, becomes a key, a colon, a blank, a number and a comma.
    while (i < n) {
        const char32_t c = first(i);
        if (c == U'"') {
            qsizetype j = i + 1;
            while (j < n) {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string.
                if (first(j) == U'\\')
                    j += 2;
                else if (first(j) == U'"')
                    break;
                else
                    ++j;
            }
            // A line cut inside a string has no closing quote, and a final backslash can push j
            // past n; the limit makes the token end with the line.
            const qsizetype end = std::min(j + 1, n);
            qsizetype k = end;
            while (k < n && chars[std::size_t(k)].text == u" ")
                ++k;
            // A colon after optional blanks makes the string a key. This is tested before the
            // mask, so a key containing the mask text keeps the key colour.
            if (k < n && first(k) == U':')
                add(i, end, key(), QFont::Normal);
            else if (slice(i, end).contains(mask))
                add(i, end, secret(), QFont::DemiBold);
            else
                add(i, end, string(), QFont::Normal);
            i = end;
        } else if (c == U'-' || isNumeric(c)) {
            qsizetype j = i + 1;
            while (j < n) {
                const char32_t d = first(j);
                // Accepts these characters in any order without checking the number's form;
                // -1.5e+3 is one run.
                if (!(isNumeric(d) || d == U'.' || d == U'e' || d == U'E' || d == U'+' || d == U'-'))
                    break;
                ++j;
            }
            add(i, j, number(), QFont::Normal);
            i = j;
        } else if (QChar::isLetter(c)) {
            qsizetype j = i + 1;
            while (j < n && QChar::isLetter(first(j)))
                ++j;
            // A run of letters such as true or null is not compared with the JSON words.
            add(i, j, literal(), QFont::Normal);
            i = j;
        } else if (c == U' ') {
            qsizetype j = i + 1;
            while (j < n && first(j) == U' ')
                ++j;
            add(i, j, text(), QFont::Normal);
            i = j;
        } else {
            add(i, i + 1, c == U'\u2026' ? faint() : punctuation(), QFont::Normal);
            ++i;
        }
    }
    return runs;
}

namespace {

// The first of the families the bootstrap installs that is really there.
QString installed(std::initializer_list<const char*> preferred, const QString& fallback)
{
    // The order of the preferred list decides, not the order of the installed families.
    const QStringList families = QFontDatabase::families();
    for (const char* name : preferred) {
        if (families.contains(QLatin1String(name), Qt::CaseInsensitive))
            return QString::fromLatin1(name);
    }
    return fallback;
}

} // namespace

QFont font(double size, QFont::Weight weight)
{
    // Looked up on the first call and kept, so families added later are not noticed. QFontDatabase
    // needs the QGuiApplication to exist by then.
    static const QString family = installed({"JetBrains Mono", "DejaVu Sans Mono", "Noto Sans Mono"},
                                            QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

QFont sansFont(double size, QFont::Weight weight)
{
    static const QString family =
        installed({"Inter", "Noto Sans", "DejaVu Sans"}, QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QFont font(family);
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

} // namespace mirelto::ShareStyle
