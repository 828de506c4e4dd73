#pragma once

#include <QString>
#include <QStringList>

namespace mirelto {

// An offline estimate of how hard a password is to guess. The one rule for
// "good enough" everywhere: new-password fields and the API client's
// strong-password check.
struct PasswordStrength {
    // 0 to 4.
    int score = 0;
    // Estimated guessing entropy.
    int bits = 0;
    // "too_short", "common", "personal", "predictable", in that order.
    QStringList problems;

    // Pure, for any thread. `context` holds personal words (name, e-mail);
    // those of fewer than four characters are ignored.
    static PasswordStrength evaluate(const QString& password, const QStringList& context = {});

    // No problems and a score of at least 3.
    bool acceptable() const { return problems.isEmpty() && score >= 3; }
    // One line of advice, in the interface language.
    QString hint() const;

    bool operator==(const PasswordStrength&) const = default;
};

} // namespace mirelto
