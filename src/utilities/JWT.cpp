/*
 * Decodes the readable parts of a JWT and answers questions about its dates. The token text is
 * trimmed, split at its dots, and its first two parts go through base64url decoding and JSON
 * parsing; the first step that fails decides the Failure returned. The claims are read from the
 * stored payload on request, so an odd or absent date does not stop a token from decoding.
 */
#include "utilities/JWT.h"

#include "localisation/FeatureStrings.h"
#include "utilities/Base64Tool.h"

#include <cmath>

namespace mirelto {

std::optional<QDateTime> JWTParts::claimDate(QStringView key) const
{
    // The payload may be any JSON value, so its type is checked before a key is looked up.
    const JSONValue* claim = payload.isObject() ? payload.find(key) : nullptr;
    if (!claim || !claim->isNumber())
        return std::nullopt;
    // Seconds become whole milliseconds: 1.5 gives 1500. Rounding comes before the qint64 cast
    // below, which would cut off a fraction.
    const double ms = std::round(claim->toDouble() * 1000);
    // Beyond what a date can hold (and what a 64-bit count can carry).
    if (!(std::fabs(ms) < 9.2e18))
        return std::nullopt;
    QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

JWTParts::State JWTParts::state(const QDateTime& now) const
{
    // An exp that is missing, not a number or out of range counts as no expiry.
    const auto exp = expires();
    if (!exp)
        return State::noExpiry;
    return *exp < now ? State::expired : State::valid;
}

namespace JWT {

namespace {

QStringView trimSpacesAndTabs(QStringView s)
{
    while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
    return s;
}

std::optional<JSONValue> part(QStringView text)
{
    const auto bytes = Base64Tool::decode(text, true);
    if (!bytes)
        return std::nullopt;
    return JSONValue::parse(QString::fromUtf8(*bytes));
}

} // namespace

std::variant<JWTParts, Failure> decode(QStringView text)
{
    QStringView token = text.trimmed();
    // The seven characters include the space, so "Bearer" directly followed by a dot is left as
    // part of the token. More blanks may follow the prefix and are trimmed.
    if (token.size() >= 7 && token.first(7).compare(u"bearer ", Qt::CaseInsensitive) == 0)
        token = trimSpacesAndTabs(token.sliced(7));
    const qsizetype dots = token.count(u'.');
    if (dots < 1 || dots > 2)
        return Failure::partCount;
    const qsizetype first = token.indexOf(u'.');
    const qsizetype second = token.indexOf(u'.', first + 1);
    auto header = part(token.first(first));
    if (!header)
        return Failure::header;
    // With one dot the payload runs to the end. In "aa.bb.cc" first is 2 and second is 5, so it
    // starts at 3 and has 5 - 2 - 1 = 2 characters.
    auto payload = part(second < 0 ? token.sliced(first + 1) : token.sliced(first + 1, second - first - 1));
    if (!payload)
        return Failure::payload;
    return JWTParts{std::move(*header), std::move(*payload)};
}

QString message(Failure failure, const QString& lang)
{
    switch (failure) {
    case Failure::partCount:
        return BL::t(lang, "A JWT has three parts separated by dots.",
                     "JWT состоит из трех частей, разделенных точками.");
    case Failure::header:
        return BL::t(lang, "The header is not valid base64url JSON.",
                     "Заголовок не является корректным JSON в base64url.");
    case Failure::payload:
        break;
    }
    return BL::t(lang, "The payload is not valid base64url JSON.", "Данные не являются корректным JSON в base64url.");
}

QString message(Failure failure)
{
    return message(failure, L10n::lang());
}

} // namespace JWT

} // namespace mirelto
