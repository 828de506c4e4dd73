#include "service/PasswordStrength.h"

#include "localisation/L10n.h"
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <optional>

namespace mirelto {

namespace {

const QSet<QString>& commonPasswords()
{
    static const QSet<QString> set = {
        QStringLiteral("123456"),    QStringLiteral("1234567"),    QStringLiteral("12345678"),   QStringLiteral("123456789"), QStringLiteral("1234567890"), QStringLiteral("password"),
        QStringLiteral("password1"), QStringLiteral("passw0rd"),   QStringLiteral("qwerty"),     QStringLiteral("qwerty123"), QStringLiteral("qwertyuiop"), QStringLiteral("111111"),
        QStringLiteral("000000"),    QStringLiteral("123123"),     QStringLiteral("654321"),     QStringLiteral("987654321"), QStringLiteral("abc123"),     QStringLiteral("1q2w3e4r"),
        QStringLiteral("qazwsx"),    QStringLiteral("asdfgh"),     QStringLiteral("zxcvbnm"),    QStringLiteral("iloveyou"),  QStringLiteral("admin"),      QStringLiteral("welcome"),
        QStringLiteral("monkey"),    QStringLiteral("dragon"),     QStringLiteral("letmein"),    QStringLiteral("football"),  QStringLiteral("baseball"),   QStringLiteral("sunshine"),
        QStringLiteral("princess"),  QStringLiteral("master"),     QStringLiteral("shadow"),     QStringLiteral("superman"),  QStringLiteral("trustno1"),   QStringLiteral("michael"),
        QStringLiteral("jennifer"),  QStringLiteral("hunter"),     QStringLiteral("hello"),      QStringLiteral("freedom"),   QStringLiteral("whatever"),   QStringLiteral("starwars"),
        QStringLiteral("computer"),  QStringLiteral("charlie"),    QStringLiteral("secret"),     QStringLiteral("login"),     QStringLiteral("access"),     QStringLiteral("flower"),
    };
    return set;
}

// Keyboard rows and columns whose neighbouring pairs continue a run.
constexpr const char16_t* patterns[] = {
    u"qwertyuiopasdfghjklzxcvbnm",
    u"1234567890",
    u"йцукенгшщзхъфывапролджэячсмитьбю",
    u"qazwsxedcrfvtgbyhnujmikolp",
};

// Every neighbouring pair of the pattern strings, as (previous << 16 | next).
const QSet<quint32>& patternPairs()
{
    static const QSet<quint32> pairs = [] {
        QSet<quint32> out;
        for (const char16_t* p : patterns)
            for (size_t i = 0; p[i] && p[i + 1]; ++i)
                out.insert(quint32(p[i]) << 16 | p[i + 1]);
        return out;
    }();
    return pairs;
}

// The same for pairs of ASCII characters, looked up without hashing.
const std::array<std::bitset<128>, 128>& asciiPatternPairs()
{
    static const std::array<std::bitset<128>, 128> table = [] {
        std::array<std::bitset<128>, 128> out{};
        for (quint32 pair : patternPairs())
            if ((pair >> 16) < 128 && (pair & 0xFFFF) < 128)
                out[pair >> 16][pair & 0xFFFF] = true;
        return out;
    }();
    return table;
}

// A user-perceived character of the text being scored, as a view into it.
struct Character {
    QStringView text;
    char32_t first = 0;
};

// Calls `f` with each user-perceived character in order. The characters are
// streamed, so a pasted page of text is scored without a list of them.
template <class F>
void forEachCharacter(const QString& text, F&& f)
{
    // Plain ASCII without CR has one character per code unit.
    const bool simple = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x7F && c != u'\r'; });
    if (simple) {
        for (qsizetype i = 0; i < text.size(); ++i)
            f(Character{QStringView(text).mid(i, 1), text[i].unicode()});
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end <= start)
            end = text.size();
        const QStringView piece = QStringView(text).mid(start, end - start);
        const QChar c = piece.front();
        const char32_t first = c.isHighSurrogate() && piece.size() > 1 && piece[1].isLowSurrogate()
                                   ? QChar::surrogateToUcs4(c, piece[1])
                                   : c.unicode();
        f(Character{piece, first});
        start = end;
    }
}

qsizetype characterCount(const QString& text)
{
    qsizetype n = 0;
    forEachCharacter(text, [&](const Character&) { ++n; });
    return n;
}

bool isLetter(const Character& c) { return QChar::isLetter(c.first); }
bool isNumber(const Character& c) { return QChar::isNumber(c.first); }
bool isKept(const Character& c) { return isLetter(c) || isNumber(c); }

// Beyond ASCII a character can be lower or upper case without its first
// scalar saying so (a circled letter, a cased mark): then its mappings decide.
bool isLower(const Character& c)
{
    if (QChar::isLower(c.first))
        return true;
    if (c.first < 128 && c.text.size() == 1)
        return false;
    const QString text = c.text.toString();
    return text.toLower() == text && text.toUpper() != text;
}

bool isUpper(const Character& c)
{
    if (QChar::isUpper(c.first))
        return true;
    if (c.first < 128 && c.text.size() == 1)
        return false;
    const QString text = c.text.toString();
    return text.toUpper() == text && text.toLower() != text;
}

// Longer than every entry of the common set.
constexpr qsizetype longestCommon = 12;

// The letters and numbers of `lower` whose place among them is in [from, to).
QString keptBetween(const QString& lower, qsizetype from, qsizetype to)
{
    QString out;
    qsizetype at = 0;
    forEachCharacter(lower, [&](const Character& c) {
        if (!isKept(c))
            return;
        if (at >= from && at < to)
            out += c.text;
        ++at;
    });
    return out;
}

bool isCommon(const QString& lower)
{
    const QSet<QString>& set = commonPasswords();
    if (set.contains(lower))
        return true;
    // Where the letters begin and end among the kept characters: the stem
    // lies between, without the numbers around it.
    qsizetype kept = 0;
    qsizetype firstLetter = -1;
    qsizetype lastLetter = -1;
    forEachCharacter(lower, [&](const Character& c) {
        if (!isKept(c))
            return;
        if (!isNumber(c)) {
            if (firstLetter < 0)
                firstLetter = kept;
            lastLetter = kept;
        }
        ++kept;
    });
    // Each character is at least one code unit, so longer forms cannot be entries.
    if (kept <= longestCommon && set.contains(keptBetween(lower, 0, kept)))
        return true;
    const qsizetype stem = firstLetter < 0 ? 0 : lastLetter - firstLetter + 1;
    return stem >= 4 && stem <= longestCommon && set.contains(keptBetween(lower, firstLetter, lastLetter + 1));
}

int pool(const QString& password)
{
    bool lower = false, upper = false, digit = false, other = false;
    forEachCharacter(password, [&](const Character& c) {
        lower = lower || isLower(c);
        upper = upper || isUpper(c);
        digit = digit || isNumber(c);
        other = other || !isKept(c);
    });
    // A scalar above 127 has a code unit above 127, and the other way round.
    const bool wide = std::any_of(password.begin(), password.end(), [](QChar c) { return c.unicode() > 127; });
    const int size = (lower ? 26 : 0) + (upper ? 26 : 0) + (digit ? 10 : 0) + (other ? 33 : 0) + (wide ? 33 : 0);
    return std::max(size, 10);
}

bool continuesRun(const Character& previous, const Character& current)
{
    if (previous.text == current.text)
        return true;
    if (previous.first + 1 == current.first || current.first + 1 == previous.first)
        return true;
    // The patterns hold single code units only, so only such a pair can occur in one.
    if (previous.text.size() != 1 || current.text.size() != 1)
        return false;
    const char16_t a = previous.text[0].unicode();
    const char16_t b = current.text[0].unicode();
    if (a < 128 && b < 128)
        return asciiPatternPairs()[a][b];
    return patternPairs().contains(quint32(a) << 16 | b);
}

double effectiveLength(const QString& lower)
{
    int run = 0;
    double total = 0;
    std::optional<Character> previous;
    // Characters of one code unit are counted in a table, the rest in a set.
    std::bitset<65536> units;
    QSet<QStringView> longer;
    forEachCharacter(lower, [&](const Character& c) {
        if (previous)
            run = continuesRun(*previous, c) ? run + 1 : 0;
        total += run < 2 ? 1.0 : 0.25;
        previous = c;
        if (c.text.size() == 1)
            units.set(c.text[0].unicode());
        else
            longer.insert(c.text);
    });
    return std::min(total, 2.5 * double(units.count() + size_t(longer.size())));
}

} // namespace

PasswordStrength PasswordStrength::evaluate(const QString& password, const QStringList& context)
{
    PasswordStrength s;
    const QString lower = password.toLower();
    const bool tooShort = characterCount(password) < 12;
    if (tooShort)
        s.problems.append(QStringLiteral("too_short"));
    if (isCommon(lower))
        s.problems.append(QStringLiteral("common"));
    for (const QString& word : context) {
        const QString w = word.toLower();
        if (characterCount(w) >= 4 && lower.contains(w)) {
            s.problems.append(QStringLiteral("personal"));
            break;
        }
    }

    s.bits = int(std::round(std::log2(double(pool(password))) * effectiveLength(lower)));
    if (s.bits < 50) {
        if (!tooShort)
            s.problems.append(QStringLiteral("predictable"));
        s.score = s.bits >= 36 ? 1 : 0;
    } else {
        s.score = s.bits >= 80 ? 4 : s.bits >= 64 ? 3 : 2;
    }
    const bool capped = s.problems.contains(QStringLiteral("common")) || s.problems.contains(QStringLiteral("personal")) || tooShort;
    if (capped)
        s.score = std::min(s.score, 1);
    return s;
}

QString PasswordStrength::hint() const
{
    if (problems.contains(QStringLiteral("too_short")))
        return L10n::tr("At least 12 characters", "Не менее 12 символов");
    if (problems.contains(QStringLiteral("common")))
        return L10n::tr("This password is too common", "Этот пароль слишком распространён");
    if (problems.contains(QStringLiteral("personal")))
        return L10n::tr("Do not use your name or email", "Не используйте имя или почту");
    if (score < 3 || problems.contains(QStringLiteral("predictable")))
        return L10n::tr("Add words, digits or symbols", "Добавьте слова, цифры или символы");
    if (score == 4)
        return L10n::tr("Very strong", "Очень надёжный");
    return L10n::tr("Strong", "Надёжный");
}

} // namespace mirelto
