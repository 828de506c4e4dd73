/*
 * Produces random test values such as names, addresses, passwords, card numbers and dates from
 * texts like "$randomInt(1,99)". value() splits such a text into a name and arguments and calls
 * the matching generator. The randomness comes through draw(): drawInteger() packs its bytes into
 * a number, below() turns that into an even choice, and the other generators build on below(),
 * except uuid(), which takes its bytes directly. A byte source set with setByteSource() replaces
 * the secure generator for the calling thread. generators() lists texts that value() accepts, with
 * descriptions in English and Russian.
 */
#include "api/TestData.h"

#include "api/ApiHistoryEntry.h"
#include "platform/PlainText.h"
#include "platform/Crypto.h"
#include "platform/Decimal.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <array>
#include <cstring>

namespace mirelto::TestData {

namespace {

// Each thread has its own source, so setting one leaves the other threads on Crypto::randomBytes,
// the choice while none is set.
thread_local ByteSource source;

// Returns exactly count bytes: a longer answer is cut and a shorter one topped up. A source meant
// to give repeatable values must therefore return as many bytes as asked.
QByteArray draw(qsizetype count)
{
    QByteArray bytes = source ? source(count) : Crypto::randomBytes(count);
    // The secure generator does not fail in practice; if it ever does, the
    // system generator of Qt stands in rather than a biased filler.
    while (bytes.size() < count) {
        const quint32 word = QRandomGenerator::system()->generate();
        // The last word is cut to fit: 6 missing bytes take 4 from one word and 2 from the next.
        bytes.append(reinterpret_cast<const char*>(&word), std::min<qsizetype>(4, count - bytes.size()));
    }
    return bytes.left(count);
}

// The first byte is the most significant: 0x01 0x02 gives 258. With more than 8 bytes the first
// ones would be shifted out.
quint64 drawInteger(int bytes)
{
    const QByteArray raw = draw(bytes);
    quint64 v = 0;
    // Plain char may be signed; without the cast a byte such as 0xFF would widen to all ones and
    // overwrite the higher bytes.
    for (char c : raw)
        v = (v << 8) | static_cast<unsigned char>(c);
    return v;
}

// The three pools below joined: 57 characters, without l, I, O, 0 and 1.
const char* const unambiguous = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
const char* const lowerPool = "abcdefghijkmnopqrstuvwxyz";
const char* const upperPool = "ABCDEFGHJKLMNPQRSTUVWXYZ";
const char* const digitPool = "23456789";
const char* const symbolPool = "!@#$%^&*-_=+?";

// Reserved for documentation and examples by RFC 2606.
const char* const exampleDomain = "example.com";
const char* const exampleTopLevel = "example";

// The count in the type must match the list. Too many names do not compile; too few leave null
// pointers at the end, which pick() could return. The same holds for the tables below.
const std::array<const char*, 30> firstNames = {
    "Alex", "Maria", "Ivan", "Olga", "John", "Emma", "Liam", "Sofia", "Noah", "Mia", "Lucas", "Anna", "Leo", "Elena", "Max",
    "Nina", "Adam", "Zara", "Omar", "Aiko", "Kenji", "Lena", "Pavel", "Dina", "Timur", "Kamila", "Rustam", "Alina",
    "Daniel", "Grace"};
const std::array<const char*, 25> lastNames = {
    "Smith", "Ivanov", "Petrova", "Garcia", "Muller", "Rossi", "Kim", "Tanaka", "Nowak", "Silva", "Brown", "Novak", "Sato",
    "Kowalski", "Popescu", "Horvat", "Jensen", "Moreau", "Fischer", "Lopez", "Karimov", "Yusupova", "Wilson", "Taylor",
    "Clark"};
const std::array<const char*, 26> words = {
    "amber", "breeze", "cobalt", "delta", "ember", "falcon", "glacier", "harbor", "indigo", "jasper", "kernel", "lantern",
    "meadow", "nebula", "orbit", "pixel", "quartz", "river", "summit", "tundra", "umber", "velvet", "willow", "xenon",
    "yonder", "zephyr"};
const std::array<const char*, 15> cities = {"Tashkent", "Berlin", "Lisbon", "Tokyo", "Toronto", "Prague", "Istanbul",
                                            "Seoul", "Austin", "Dubai", "Warsaw", "Madrid", "Oslo", "Riga", "Almaty"};
// Name and code are picked by separate calls, so $randomCountry and $randomCountryCode in one text
// need not belong together.
const std::array<std::pair<const char*, const char*>, 15> countries = {{
    {"Uzbekistan", "UZ"}, {"Germany", "DE"}, {"Portugal", "PT"}, {"Japan", "JP"}, {"Canada", "CA"},
    {"Czechia", "CZ"}, {"Turkey", "TR"}, {"South Korea", "KR"}, {"United States", "US"},
    {"United Arab Emirates", "AE"}, {"Poland", "PL"}, {"Spain", "ES"}, {"Norway", "NO"}, {"Latvia", "LV"},
    {"Kazakhstan", "KZ"},
}};
// The number is how many digits follow the code: "+998" with 9 gives 12 digits in all.
const std::array<std::pair<const char*, int>, 7> diallingCodes = {
    {{"+1", 10}, {"+7", 10}, {"+44", 10}, {"+49", 11}, {"+998", 9}, {"+90", 10}, {"+81", 10}}};
const std::array<const char*, 5> weakPasswords = {"123456", "password", "qwerty", "111111", "abc123"};

template <typename List>
auto pick(const List& list)
{
    // The list must not be empty: below(0) gives 0, and there would be no element 0.
    return list[below(list.size())];
}

QChar pickChar(const char* pool) { return QLatin1Char(pool[below(std::strlen(pool))]); }

QString lower(const char* text) { return QString::fromLatin1(text).toLower(); }

// Luhn's sum, walking from the last digit: every second digit doubled (less
// 9 above 9), starting with the last one or the one before it.
int luhnSum(const std::vector<int>& digits, bool doubleLast)
{
    int sum = 0;
    for (size_t k = 0; k < digits.size(); ++k) {
        int d = digits[digits.size() - 1 - k];
        // k counts from the right, so an even k is the last digit, the third from last and so on.
        // Pass true for doubleLast while the check digit is still missing, and false once it is
        // there.
        if ((k % 2 == 0) == doubleLast) {
            d *= 2;
            // Taking off 9 equals adding the two digits: 7 doubles to 14, and both 14 - 9 and 1 +
            // 4 give 5.
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    return sum;
}

QString isoDate(const QDateTime& date) { return ApiDates::write(date); }

QString shiftedNow(int sign)
{
    // Between one day and 365 days in seconds, so the result is at least a day away from now. The
    // sign chooses past or future.
    const double seconds = real(86400, 31536000);
    return isoDate(QDateTime::currentDateTimeUtc().addMSecs(qint64(sign * seconds * 1000)));
}

} // namespace

void setByteSource(ByteSource s) { source = std::move(s); }

quint64 below(quint64 bound)
{
    // Returns without drawing, so a single possible result uses up no bytes of the source.
    if (bound <= 1)
        return 0;
    int bytes = 1;
    // Finds the fewest bytes that hold bound - 1: a bound of 256 needs one, 257 needs two. The
    // test for 8 comes first because shifting a 64-bit value by 64 is undefined.
    while (bytes < 8 && (bound - 1) >> (8 * bytes))
        ++bytes;
    // Draws at or above the largest multiple of the bound that fits in the
    // drawn bytes are thrown away: they would favour the low results.
    if (bytes == 8) {
        // 2^64 does not fit in the type, but 0 - bound wraps to 2^64 - bound, which has the same
        // remainder. The top rest values are the ones drawn again.
        const quint64 rest = (0 - bound) % bound;
        for (;;) {
            const quint64 r = drawInteger(8);
            if (rest == 0 || r <= ~quint64(0) - rest)
                return r % bound;
        }
    }
    const quint64 space = quint64(1) << (8 * bytes);
    // For a bound of 10, one byte has 256 values and the limit is 250: 249 gives 9, while 250 to
    // 255 are drawn again.
    const quint64 limit = space - space % bound;
    // A source must vary its bytes: one that repeats 0xFF would never leave this loop for a bound
    // of 10.
    for (;;) {
        const quint64 r = drawInteger(bytes);
        if (r < limit)
            return r % bound;
    }
}

// Both ends are included, and lo must not exceed hi. The arithmetic is unsigned because hi - lo
// can overflow qint64. For -5 to 5 the span is 11, and below() adds 0 to 10 to lo.
qint64 between(qint64 lo, qint64 hi)
{
    const quint64 span = quint64(hi) - quint64(lo) + 1;
    // The full 64-bit range has 2^64 values, which wraps to 0; there any 8 bytes are a valid
    // result.
    if (span == 0)
        return qint64(drawInteger(8));
    return qint64(quint64(lo) + below(span));
}

double real(double lo, double hi)
{
    // A double holds every integer up to 2^53 exactly. Drawing below steps + 1 lets u reach 1, so
    // hi itself is possible.
    constexpr quint64 steps = quint64(1) << 53;
    const double u = double(below(steps + 1)) / double(steps);
    return lo + u * (hi - lo);
}

QString string(qint64 length)
{
    // A length of 0 or less gives one character, and a huge one stops at 4096.
    const qint64 n = std::clamp<qint64>(length, 1, 4096);
    QString out;
    out.reserve(n);
    for (qint64 i = 0; i < n; ++i)
        out += pickChar(unambiguous);
    return out;
}

QString email(const std::optional<QString>& argument)
{
    // Six random characters go into each form of address, so repeated calls with the same argument
    // rarely give the same one.
    const QString tag = string(6).toLower();
    const auto person = [&] {
        return lower(pick(firstNames)) + QLatin1Char('.') + lower(pick(lastNames)) + QLatin1Char('.') + tag;
    };
    if (argument && argument->contains(QLatin1Char('@'))) {
        const qsizetype at = argument->indexOf(QLatin1Char('@'));
        const QString localPart = argument->left(at);
        const QString domain = argument->mid(at + 1);
        const QStringList pieces = localPart.split(QLatin1Char('+'), Qt::SkipEmptyParts);
        // Without a name before "@" a person's name stands in; without a
        // domain after it, the example domain.
        const QString name = pieces.isEmpty() ? QString() : pieces.first();
        const QString host = domain.isEmpty() ? QString::fromLatin1(exampleDomain) : domain;
        if (name.isEmpty())
            return person() + QLatin1Char('@') + host;
        return name + QLatin1Char('+') + tag + QLatin1Char('@') + host;
    }
    // An argument without "@" is taken as the whole domain, and a person's name is put before it.
    const QString domain = argument && !argument->isEmpty() ? *argument : QString::fromLatin1(exampleDomain);
    return person() + QLatin1Char('@') + domain;
}

QString password(qint64 length, bool symbols)
{
    // The minimum of 8 leaves room for the one character that each of up to four pools must
    // supply.
    const qint64 n = std::clamp<qint64>(length, 8, 128);
    std::vector<const char*> pools = {lowerPool, upperPool, digitPool};
    if (symbols)
        pools.push_back(symbolPool);
    QString joined;
    for (const char* pool : pools)
        joined += QLatin1String(pool);
    QString out;
    // One character from each pool comes first, which guarantees that every kind appears however
    // the rest falls.
    for (const char* pool : pools)
        out += pickChar(pool);
    while (out.size() < n)
        out += joined[below(joined.size())];
    // A Fisher-Yates shuffle: each position from the end swaps with one at or before it. Without
    // it the password would always begin with a lowercase letter, an uppercase letter and a digit.
    for (qsizetype i = out.size() - 1; i > 0; --i)
        std::swap(out[i], out[below(i + 1)]);
    return out;
}

QString phone(const std::optional<QString>& code)
{
    std::optional<std::pair<const char*, int>> chosen;
    // The code matches with or without its plus sign, "49" as well as "+49". An unknown code falls
    // back to a random entry.
    if (code)
        for (const auto& entry : diallingCodes)
            if (*code == QLatin1String(entry.first) || QLatin1Char('+') + *code == QLatin1String(entry.first))
                chosen = entry;
    if (!chosen)
        chosen = pick(diallingCodes);
    QString out = QString::fromLatin1(chosen->first);
    // The first digit after the code is 2 to 9, never 0 or 1. It counts towards the length, so the
    // loop starts at 1.
    out += QChar(char16_t(u'0' + between(2, 9)));
    for (int i = 1; i < chosen->second; ++i)
        out += QChar(char16_t(u'0' + below(10)));
    return out;
}

QString card()
{
    std::vector<int> digits = {4, 0, 0, 0};
    for (int i = 0; i < 11; ++i)
        digits.push_back(int(below(10)));
    // The check digit will stand to the right, so the present last digit is one to double. If the
    // eleven random digits are all 0, only the 4 counts, doubled to 8, and the check digit is 2.
    // The outer remainder turns 10 into 0.
    digits.push_back((10 - luhnSum(digits, true) % 10) % 10);
    QString out;
    for (int d : digits)
        out += QChar(u'0' + d);
    return out;
}

bool luhn(const QString& text)
{
    std::vector<int> digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.push_back(c.unicode() - u'0');
    // Counts digits only, so "4000-0000-0000-0002" has 16 and passes this test.
    if (digits.size() < 12 || digits.size() > 19)
        return false;
    qsizetype rest = 0;
    for (QChar c : text)
        if (!c.isSpace() && c != u'-')
            ++rest;
    // Blanks and hyphens are left out of rest; any other character that is not a digit 0 to 9
    // makes it larger than the digit count, and the text is refused.
    if (rest != qsizetype(digits.size()))
        return false;
    return luhnSum(digits, false) % 10 == 0;
}

QString uuid()
{
    QByteArray b = draw(16);
    // A version 4 UUID is random except for six bits. The high half of byte 6 becomes 4, so 0xF7
    // turns into 0x47, and the top bits of byte 8 become 10, so its first hex digit is 8, 9, a or
    // b.
    b[6] = char((b[6] & 0x0F) | 0x40);
    b[8] = char((b[8] & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(b.toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

std::optional<QString> value(const QString& text)
{
    QString base = text;
    QStringList args;
    // Without both the opening and the closing parenthesis the text is compared whole, so
    // "$randomInt(1" matches no generator.
    if (text.contains(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
        const qsizetype open = text.indexOf(QLatin1Char('('));
        base = text.left(open);
        // The length leaves out both parentheses: "$randomInt(1,99)" has 16 characters with "(" at
        // 10, so 4 remain, "1,99".
        for (const QString& piece : text.mid(open + 1, text.size() - open - 2).split(QLatin1Char(','), Qt::SkipEmptyParts))
            args.append(trimBlanks(piece).toString());
    }
    const QString first = args.value(0);
    // An empty argument, or none, becomes no value, so email() and phone() use their defaults.
    const auto optionalFirst = [&]() -> std::optional<QString> {
        return first.isEmpty() ? std::nullopt : std::optional<QString>(first);
    };

    if (base == u"$randomEmail" || base == u"$randomExampleEmail")
        return email(optionalFirst());
    // An argument that is not a number gives 16 characters; password() holds a number outside its
    // range to 8 or 128.
    if (base == u"$randomPassword")
        return password(strictDecimal(first).value_or(16), true);
    if (base == u"$randomWeakPassword")
        return QString::fromLatin1(pick(weakPasswords));
    if (base == u"$randomFirstName")
        return QString::fromLatin1(pick(firstNames));
    if (base == u"$randomLastName")
        return QString::fromLatin1(pick(lastNames));
    if (base == u"$randomFullName")
        return QString::fromLatin1(pick(firstNames)) + QLatin1Char(' ') + QString::fromLatin1(pick(lastNames));
    if (base == u"$randomUserName")
        return lower(pick(firstNames)) + QLatin1Char('_') + QString::fromLatin1(pick(words))
            + QString::number(between(10, 999));
    if (base == u"$randomPhoneNumber")
        return phone(optionalFirst());
    if (base == u"$randomInt") {
        // The range counts only with exactly two numbers in order, as between() needs. Otherwise,
        // as for "$randomInt(5)", the result is 0 to 1000.
        if (args.size() == 2) {
            const auto lo = strictDecimal(args[0]);
            const auto hi = strictDecimal(args[1]);
            if (lo && hi && *hi >= *lo)
                return QString::number(between(*lo, *hi));
        }
        return QString::number(between(0, 1000));
    }
    if (base == u"$randomFloat")
        return QString::asprintf("%.2f", real(0, 1000));
    if (base == u"$randomBoolean")
        return below(2) ? QStringLiteral("true") : QStringLiteral("false");
    if (base == u"$randomString")
        return string(strictDecimal(first).value_or(12));
    // Differs from $randomString only in its default length, one character instead of twelve.
    if (base == u"$randomAlphaNumeric")
        return string(strictDecimal(first).value_or(1));
    if (base == u"$randomWord")
        return QString::fromLatin1(pick(words));
    if (base == u"$randomCity")
        return QString::fromLatin1(pick(cities));
    if (base == u"$randomCountry")
        return QString::fromLatin1(pick(countries).first);
    if (base == u"$randomCountryCode")
        return QString::fromLatin1(pick(countries).second);
    if (base == u"$randomIP") {
        QStringList parts;
        // Each part is 1 to 254, so 0 and 255 never appear.
        for (int i = 0; i < 4; ++i)
            parts.append(QString::number(between(1, 254)));
        return parts.join(QLatin1Char('.'));
    }
    if (base == u"$randomIPV6") {
        QStringList parts;
        // Each group is 0 to ffff in hex, without leading zeros; runs of zero groups are not
        // shortened to "::".
        for (int i = 0; i < 8; ++i)
            parts.append(QString::number(below(0x10000), 16));
        return parts.join(QLatin1Char(':'));
    }
    if (base == u"$randomDomainName")
        return QString::fromLatin1(pick(words)) + QLatin1Char('-') + QString::fromLatin1(pick(words))
            + QLatin1Char('.') + QLatin1String(exampleTopLevel);
    if (base == u"$randomUrl")
        return QStringLiteral("https://") + QString::fromLatin1(pick(words)) + QLatin1Char('.')
            + QLatin1String(exampleTopLevel) + QLatin1Char('/') + QString::fromLatin1(pick(words));
    // Padded to six digits, as a small number would otherwise give too short a colour: 255 becomes
    // "#0000ff".
    if (base == u"$randomHexColor")
        return QString::asprintf("#%06llx", static_cast<unsigned long long>(between(0, 0xFFFFFF)));
    if (base == u"$randomDatePast")
        return shiftedNow(-1);
    if (base == u"$randomDateFuture")
        return shiftedNow(1);
    if (base == u"$randomCardNumber")
        return card();
    if (base == u"$timestamp")
        return QString::number(QDateTime::currentSecsSinceEpoch());
    if (base == u"$isoTimestamp")
        return isoDate(QDateTime::currentDateTimeUtc());
    if (base == u"$guid" || base == u"$uuid" || base == u"$randomUUID")
        return uuid();
    // No value tells the caller that the name is not a generator; names match exactly, case
    // included.
    return std::nullopt;
}

const std::vector<Generator>& generators()
{
    // Built on the first call, which C++ guarantees happens once even with several threads, so the
    // returned reference stays valid afterwards.
    static const std::vector<Generator> list = [] {
        // Each row is a text for value(), then its English and Russian descriptions. The list is
        // separate from the names tested in value(), so a new generator needs an entry in both to
        // be listed; $guid, $uuid, $randomExampleEmail and $randomAlphaNumeric work without one.
        const std::pair<const char*, std::pair<const char*, const char*>> rows[] = {
            {"$randomEmail", {"Email at example.com", "Email на example.com"}},
            {"$randomEmail(jane.doe@gmail.com)",
             {"Email alias jane.doe+xxxx@gmail.com", "Псевдоним jane.doe+xxxx@gmail.com"}},
            {"$randomPassword", {"Strong password, 16 chars", "Надёжный пароль, 16 символов"}},
            {"$randomPassword(24)", {"Strong password of a given length", "Надёжный пароль заданной длины"}},
            {"$randomWeakPassword", {"Weak password for negative tests", "Слабый пароль для негативных тестов"}},
            {"$randomFirstName", {"First name", "Имя"}},
            {"$randomLastName", {"Last name", "Фамилия"}},
            {"$randomFullName", {"Full name", "Полное имя"}},
            {"$randomUserName", {"Username", "Имя пользователя"}},
            {"$randomPhoneNumber", {"Phone, E.164", "Телефон, E.164"}},
            {"$randomInt", {"Integer 0…1000", "Целое 0…1000"}},
            {"$randomInt(1,99)", {"Integer in a range", "Целое в диапазоне"}},
            {"$randomFloat", {"Decimal 0…1000", "Дробное 0…1000"}},
            {"$randomBoolean", {"true or false", "true или false"}},
            {"$randomString(12)", {"Letters and digits", "Буквы и цифры"}},
            {"$randomWord", {"Word", "Слово"}},
            {"$randomCity", {"City", "Город"}},
            {"$randomCountry", {"Country", "Страна"}},
            {"$randomCountryCode", {"Country code", "Код страны"}},
            {"$randomIP", {"IPv4 address", "Адрес IPv4"}},
            {"$randomIPV6", {"IPv6 address", "Адрес IPv6"}},
            {"$randomUrl", {"URL", "URL"}},
            {"$randomDomainName", {"Domain", "Домен"}},
            {"$randomHexColor", {"Color #RRGGBB", "Цвет #RRGGBB"}},
            {"$randomDatePast", {"Date in the past, ISO 8601", "Дата в прошлом, ISO 8601"}},
            {"$randomDateFuture", {"Date in the future, ISO 8601", "Дата в будущем, ISO 8601"}},
            {"$randomCardNumber", {"Test card number (Luhn)", "Тестовый номер карты (Луна)"}},
            {"$randomUUID", {"UUID v4", "UUID v4"}},
            {"$timestamp", {"Unix time, seconds", "Unix-время, секунды"}},
            {"$isoTimestamp", {"Now, ISO 8601", "Сейчас, ISO 8601"}},
        };
        std::vector<Generator> out;
        // Read as UTF-8, since the Russian texts would be garbled as Latin-1.
        for (const auto& [name, texts] : rows)
            out.push_back({QString::fromUtf8(name), QString::fromUtf8(texts.first), QString::fromUtf8(texts.second)});
        return out;
    }();
    return list;
}

} // namespace mirelto::TestData
