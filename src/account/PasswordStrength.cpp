/*
 * Rates a password by estimating its bits: the logarithm of the character pool times a length that
 * discounts runs and repetition. evaluate() splits the text into graphemes, collects named
 * problems, derives the score from the bits and caps it at 1 for short, common or personal
 * passwords. hint() then turns the stored problems and score into one piece of advice, so it is
 * meant for a result that evaluate() has filled in.
 */
#include "account/PasswordStrength.h"

#include "localisation/L10n.h"
#include "platform/Graphemes.h"

#include <QSet>

#include <cmath>
#include <vector>

namespace mirelto {

namespace {

// Entries must be lower case, because isCommon() compares them with lowered text.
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

using Character = Graphemes::Grapheme;

// Looks at the first code point only, so a letter followed by combining marks is still a letter.
bool isLetter(const Character& c) { return QChar::isLetter(c.first); }
bool isNumber(const Character& c) { return QChar::isNumber(c.first); }

// The second test finds characters that have case without being letters, such as a circled small
// "a", whose upper-case form differs.
bool isLower(const Character& c)
{
    return QChar::isLower(c.first) || (c.text.toLower() == c.text && c.text.toUpper() != c.text);
}

bool isUpper(const Character& c)
{
    return QChar::isUpper(c.first) || (c.text.toUpper() == c.text && c.text.toLower() != c.text);
}

QString joined(const std::vector<Character>& chars, size_t from, size_t to)
{
    QString out;
    for (size_t i = from; i < to; ++i)
        out += chars[i].text;
    return out;
}

// Tries three forms: the whole text, the text with only letters and digits kept, and that without
// its outer digits. "2024dragon!77" is first reduced to "2024dragon77" and then to "dragon", which
// is in the set.
bool isCommon(const QString& lower, const std::vector<Character>& lowerChars)
{
    const QSet<QString>& set = commonPasswords();
    if (set.contains(lower))
        return true;
    std::vector<Character> kept;
    for (const Character& c : lowerChars)
        if (isLetter(c) || isNumber(c))
            kept.push_back(c);
    if (set.contains(joined(kept, 0, kept.size())))
        return true;
    size_t end = kept.size();
    while (end > 0 && isNumber(kept[end - 1]))
        --end;
    size_t begin = 0;
    // Bounded by `end`, so a text of digits only leaves an empty core, which the length test below
    // rejects.
    while (begin < end && isNumber(kept[begin]))
        ++begin;
    return end - begin >= 4 && set.contains(joined(kept, begin, end));
}

// Adds up the sizes of the character classes in use: "Abc1" gives 26 + 26 + 10 = 62. Any code
// point above 127 adds 33 once, on top of the class its character belongs to.
int pool(const std::vector<Character>& chars, const QString& password)
{
    bool lower = false, upper = false, digit = false, other = false, wide = false;
    for (const Character& c : chars) {
        lower = lower || isLower(c);
        upper = upper || isUpper(c);
        digit = digit || isNumber(c);
        other = other || (!isLetter(c) && !isNumber(c));
    }
    for (char32_t u : password.toUcs4())
        wide = wide || u > 127;
    const int size = (lower ? 26 : 0) + (upper ? 26 : 0) + (digit ? 10 : 0) + (other ? 33 : 0) + (wide ? 33 : 0);
    // The floor serves the empty password: the logarithm of 0 times a length of 0 would not be a
    // number, while a pool of 10 gives 0 bits.
    return std::max(size, 10);
}

// True for a repeated character, for code points next to each other in either direction ("ab",
// "ba", "21") and for a pair found in a keyboard pattern ("qw").
bool continuesRun(const Character& previous, const Character& current)
{
    if (previous.text == current.text)
        return true;
    if (previous.first + 1 == current.first || current.first + 1 == previous.first)
        return true;
    const QString pair = previous.text + current.text;
    for (const char16_t* p : patterns)
        if (QStringView(p).contains(pair))
            return true;
    return false;
}

// The first two characters of a run count in full and later ones a quarter: "abcdef" gives 2 + 4 ×
// 0.25 = 3.
double effectiveLength(const std::vector<Character>& chars)
{
    int run = 0;
    double total = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0)
            run = continuesRun(chars[i - 1], chars[i]) ? run + 1 : 0;
        total += run < 2 ? 1.0 : 0.25;
    }
    QSet<QString> distinct;
    for (const Character& c : chars)
        distinct.insert(c.text);
    // The cap catches repetition that forms no run: "a7a7a7a7a7a7" adds up to 12, but its two
    // distinct characters allow only 5.
    return std::min(total, 2.5 * double(distinct.size()));
}

} // namespace

PasswordStrength PasswordStrength::evaluate(const QString& password, const QStringList& context)
{
    PasswordStrength s;
    const QString lower = password.toLower();
    const std::vector<Character> typed = Graphemes::split(password);
    const std::vector<Character> lowered = Graphemes::split(lower);

    // Counts graphemes, so an emoji built from several code points is one character.
    const bool tooShort = typed.size() < 12;
    if (tooShort)
        s.problems.append(QStringLiteral("too_short"));
    if (isCommon(lower, lowered))
        s.problems.append(QStringLiteral("common"));
    for (const QString& word : context) {
        const QString w = word.toLower();
        // Shorter words are ignored, since a name of three letters turns up by chance. This also
        // skips an empty word, which every text contains.
        if (Graphemes::count(w) >= 4 && lower.contains(w)) {
            s.problems.append(QStringLiteral("personal"));
            break;
        }
    }

    // The pool is taken from the typed text so that capitals enlarge it, the length from the
    // lowered text so that "AbCdEf" is still a run. Twelve lower-case letters without runs or
    // repeats give 4.70 × 12, or 56 bits.
    s.bits = int(std::round(std::log2(double(pool(typed, password))) * effectiveLength(lowered)));
    if (s.bits < 50) {
        // A short password already has its own problem, so low bits are not reported a second
        // time.
        if (!tooShort)
            s.problems.append(QStringLiteral("predictable"));
        s.score = s.bits >= 36 ? 1 : 0;
    } else {
        s.score = s.bits >= 80 ? 4 : s.bits >= 64 ? 3 : 2;
    }
    const bool capped = s.problems.contains(QStringLiteral("common")) || s.problems.contains(QStringLiteral("personal")) || tooShort;
    // Bits alone could rate these too high: 11 varied characters from a pool of 95 reach 72 bits
    // and a score of 3, yet end at 1.
    if (capped)
        s.score = std::min(s.score, 1);
    return s;
}

// Gives only the first advice that applies, with length before the other problems.
QString PasswordStrength::hint() const
{
    if (problems.contains(QStringLiteral("too_short")))
        return L10n::tr("At least 12 characters", "Не менее 12 символов");
    if (problems.contains(QStringLiteral("common")))
        return L10n::tr("This password is too common", "Этот пароль слишком распространён");
    if (problems.contains(QStringLiteral("personal")))
        return L10n::tr("Do not use your name or email", "Не используйте имя или почту");
    // A score of 2 can come without any problem listed and still gets this advice, which leaves
    // only scores 3 and 4 below.
    if (score < 3 || problems.contains(QStringLiteral("predictable")))
        return L10n::tr("Add words, digits or symbols", "Добавьте слова, цифры или символы");
    if (score == 4)
        return L10n::tr("Very strong", "Очень надёжный");
    return L10n::tr("Strong", "Надёжный");
}

} // namespace mirelto
