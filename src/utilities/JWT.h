#pragma once

#include "json/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace mirelto {

// A decoded token; the signature is never looked at.
struct JWTParts {
    JSONValue header;
    JSONValue payload;

    // Dates only from JSON numbers (seconds since 1970, fractions kept) in an
    // object payload; a string of digits is no date.
    std::optional<QDateTime> expires() const { return claimDate(u"exp"); }
    std::optional<QDateTime> issued() const { return claimDate(u"iat"); }
    std::optional<QDateTime> notBefore() const { return claimDate(u"nbf"); }

    enum class State { noExpiry, expired, valid };
    // Against `now`; expiring exactly now still counts as valid.
    State state(const QDateTime& now) const;

private:
    std::optional<QDateTime> claimDate(QStringView key) const;
};

namespace JWT {

enum class Failure { partCount, header, payload };

// Trims the text, drops a "Bearer " prefix, and reads the first two of two or
// three dot-separated parts as base64url JSON, the header first.
std::variant<JWTParts, Failure> decode(QStringView text);

QString message(Failure failure, const QString& lang);
QString message(Failure failure);

} // namespace JWT

} // namespace mirelto
