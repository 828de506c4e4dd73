// The reading of connection certificates, apart from the rest of the identity
// so that fuzz builds can take it alone.
#include "service/DeviceIdentity.h"

#include "platform/Base64.h"
#include "json/JSONValue.h"

#include <algorithm>
#include <cmath>

namespace mirelto {

std::optional<DeviceIdentity::CertInfo> DeviceIdentity::parse(const QString& text)
{
    QString claims;
    for (const QStringView piece : QStringView(text).split(u'.')) {
        if (!piece.isEmpty()) {
            claims = piece.toString();
            break;
        }
    }
    if (claims.isEmpty())
        return std::nullopt;
    claims.replace(u'-', u'+').replace(u'_', u'/');
    while (claims.size() % 4 != 0)
        claims.append(u'=');
    const auto bytes = Base64::decode(claims.toLatin1());
    if (!bytes)
        return std::nullopt;
    const JSONParseResult parsed = JSONValue::parseUtf8(*bytes);
    if (!parsed.value || !parsed.value->isObject())
        return std::nullopt;
    const JSONValue& object = *parsed.value;
    const JSONValue* typ = object.find(u"typ");
    const JSONValue* pk = object.find(u"pk");
    const JSONValue* exp = object.find(u"exp");
    if (!typ || !typ->isString() || typ->stringView() != u"mxcert" || !pk || !pk->isString() || !exp
        || !exp->isNumber())
        return std::nullopt;
    // Held within what a date can carry; the text is kept as issued anyway.
    constexpr double limit = 8.64e15;
    const double ms = std::clamp(exp->toDouble(), -limit, limit);
    return CertInfo{pk->toString(), QDateTime::fromMSecsSinceEpoch(qint64(std::trunc(ms)), Qt::UTC)};
}

} // namespace mirelto
