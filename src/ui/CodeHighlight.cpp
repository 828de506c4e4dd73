/*
 * Colours a line of code in one left-to-right pass over its graphemes. Each turn of the loop in
 * attributed() takes a quoted string, a number, a word or one other character, appends it as a run
 * and moves past it, so no grapheme is dropped or repeated. A word's colour depends on the word
 * sets, on whether it opens the line and on the character that follows it.
 */
#include "ui/CodeHighlight.h"

#include "platform/Graphemes.h"
#include "ui/Theme.h"

#include <vector>

namespace mirelto::CodeHighlight {

namespace {

using Graphemes::Grapheme;

bool isLetter(const Grapheme& g) { return QChar::isLetter(g.first); }
bool isNumeric(const Grapheme& g) { return QChar::isNumber(g.first); }
// The size check means that a base character carrying a combining mark does not match its plain
// form.
bool is(const Grapheme& g, QLatin1Char c) { return g.text.size() == 1 && g.text.at(0) == c; }

bool isQuote(const Grapheme& g)
{
    return is(g, QLatin1Char('"')) || is(g, QLatin1Char('\'')) || is(g, QLatin1Char('`'));
}

bool isPunctuation(const Grapheme& g)
{
    static const QString set = QStringLiteral("{}()[];,.:=>");
    return g.text.size() == 1 && set.contains(g.text.at(0));
}

constexpr double kTracking = 0.01;

} // namespace

const QSet<QString>& keywords()
{
    static const QSet<QString> words = {
        QStringLiteral("import"), QStringLiteral("from"),      QStringLiteral("const"),    QStringLiteral("let"),
        QStringLiteral("var"),    QStringLiteral("await"),     QStringLiteral("async"),    QStringLiteral("return"),
        QStringLiteral("new"),    QStringLiteral("true"),      QStringLiteral("false"),    QStringLiteral("null"),
        QStringLiteral("undefined"), QStringLiteral("function"), QStringLiteral("export"), QStringLiteral("default"),
        QStringLiteral("install"),
    };
    return words;
}

const QSet<QString>& shell()
{
    static const QSet<QString> words = {
        QStringLiteral("npm"), QStringLiteral("npx"), QStringLiteral("yarn"), QStringLiteral("pnpm"),
        QStringLiteral("pod"), QStringLiteral("adb"), QStringLiteral("brew"), QStringLiteral("git"),
    };
    return words;
}

StyledText attributed(const QString& text, double size)
{
    StyledText out;
    const auto chars = Graphemes::split(text);
    const QFont regular = Theme::monoFont(size, QFont::Normal);
    const QFont bold = Theme::monoFont(size, QFont::DemiBold);
    auto add = [&](const QString& s, const QColor& color, bool semibold = false, double tracking = kTracking) {
        out.push_back(TextRun{s, semibold ? bold : regular, color, std::nullopt, tracking});
    };
    auto join = [&](size_t from, size_t to) {
        QString s;
        for (size_t k = from; k < to; ++k)
            s += chars[k].text;
        return s;
    };

    bool lineStart = true;
    size_t i = 0;
    const size_t n = chars.size();
    while (i < n) {
        const Grapheme& c = chars[i];
        if (isQuote(c)) {
            size_t j = i + 1;
            // Only the opening character closes the string, so the apostrophe in "it's" stays
            // inside it.
            while (j < n && chars[j].text != c.text)
                ++j;
            // One past the closing quote, or the end of the line when the string is left open.
            const size_t end = j < n ? j + 1 : n;
            add(join(i, end), Theme::jsonString());
            i = end;
            continue;
        }
        if (isNumeric(c)) {
            size_t j = i + 1;
            // Dots belong to the number, so 1.2.3 is one run, while 10px gives 10 and then the
            // word px.
            while (j < n && (isNumeric(chars[j]) || is(chars[j], QLatin1Char('.'))))
                ++j;
            add(join(i, j), Theme::jsonNumber());
            i = j;
            continue;
        }
        if (isLetter(c) || is(c, QLatin1Char('_')) || is(c, QLatin1Char('$'))) {
            size_t j = i + 1;
            // A hyphen can continue a word but not start one: pre-commit is one word, while --save
            // is two dashes and then save.
            while (j < n
                   && (isLetter(chars[j]) || isNumeric(chars[j]) || is(chars[j], QLatin1Char('_'))
                       || is(chars[j], QLatin1Char('$')) || is(chars[j], QLatin1Char('-'))))
                ++j;
            const QString word = join(i, j);
            size_t k = j;
            // Looks past spaces without consuming them, so "foo (" still counts as a call; later
            // turns of the loop add the spaces themselves.
            while (k < n && is(chars[k], QLatin1Char(' ')))
                ++k;
            const Grapheme* next = k < n ? &chars[k] : nullptr;
            // The order of the tests settles words that fit several classes: "return (" stays a
            // keyword rather than a call, "default:" a keyword rather than a key, and "Foo(" is a
            // call before it is a capitalised name.
            if (lineStart && shell().contains(word)) {
                add(word, Theme::purple(), true);
            } else if (keywords().contains(word)) {
                add(word, Theme::purple());
            } else if (next && is(*next, QLatin1Char('('))) {
                add(word, Theme::defaultAccent() ? Theme::brightCyan() : Theme::accent());
            } else if (next && is(*next, QLatin1Char(':'))) {
                add(word, Theme::jsonKey());
            } else if (QChar::isUpper(c.first)) {
                add(word, Theme::orange());
            } else {
                QColor color = Theme::text();
                color.setAlphaF(0.92f);
                add(word, color);
            }
            lineStart = false;
            i = j;
            continue;
        }
        // The first dash of a pair gets wider tracking, 2.86 at size 13, which sets it apart from
        // the second.
        const bool dashPair = is(c, QLatin1Char('-')) && i + 1 < n && is(chars[i + 1], QLatin1Char('-'));
        add(c.text, isPunctuation(c) ? Theme::secondaryText() : Theme::text(), false, dashPair ? 0.22 * size : kTracking);
        // Leading spaces keep the line start open, so npm in "  npm install" is still a command;
        // another single character closes it.
        lineStart = lineStart && is(c, QLatin1Char(' '));
        ++i;
    }
    return out;
}

} // namespace mirelto::CodeHighlight
