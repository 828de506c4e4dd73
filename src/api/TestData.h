#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace mirelto {

// Generators of random, realistic-looking test values: the "$random…"
// dynamic variables of the API client, its test-data menu, new passwords of
// the account, and the Luhn test of card numbers. Every call draws fresh
// randomness from the system's secure generator.
namespace TestData {

struct Generator {
    // The dynamic variable as typed between the braces.
    QString name;
    QString en;
    QString ru;
};

// The test-data menu's 30 entries, in order.
const std::vector<Generator>& generators();

// The value of a dynamic name, optionally with arguments in parentheses
// ("$randomInt(1,99)"); none for an unknown name (names are case-sensitive).
std::optional<QString> value(const QString& name);

// An address at the default example domain, at the given domain, or an
// alias of the given address with a fresh "+tag".
QString email(const std::optional<QString>& domainOrAddress = std::nullopt);
// 8 to 128 characters (clamped) from the unambiguous pools, with at least
// one lower-case letter, upper-case letter, digit (and symbol when asked).
QString password(qint64 length, bool symbols);
// An E.164 number for the dialling code, with or without "+"; a random code
// of the table when none or an unknown one is given.
QString phone(const std::optional<QString>& code = std::nullopt);
// A 16-digit test card number starting 4000 that passes the Luhn test.
QString card();
// 12 to 19 digits, grouped only by white space or dashes, with a good check digit.
bool luhn(const QString& text);
// 1 to 4096 (clamped) characters of the unambiguous alphabet.
QString string(qint64 length);
// A random version 4 UUID, lower case.
QString uuid();

// The randomness every generator draws from; tests replace it on their own
// thread to force draws. Null restores the secure generator.
using ByteSource = std::function<QByteArray(qsizetype count)>;
void setByteSource(ByteSource source);

// A uniform integer below `bound` (> 0), without modulo bias.
quint64 below(quint64 bound);
// A uniform integer from lo to hi inclusive (lo <= hi).
qint64 between(qint64 lo, qint64 hi);
// A uniform real from lo to hi with 53 bits; both ends can be drawn.
double real(double lo, double hi);

} // namespace TestData
} // namespace mirelto
