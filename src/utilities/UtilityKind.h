#pragma once

#include <QString>

#include <array>
#include <optional>

namespace mirelto {

class Defaults;
class Telemetry;

// The nine tools of the utilities page, in the order of its list.
enum class UtilityKind { jwt, base64, url, json, timestamp, uuid, hash, regex, cron };

namespace UtilityKinds {

inline constexpr std::array<UtilityKind, 9> allCases{UtilityKind::jwt,  UtilityKind::base64,    UtilityKind::url,
                                                     UtilityKind::json, UtilityKind::timestamp, UtilityKind::uuid,
                                                     UtilityKind::hash, UtilityKind::regex,     UtilityKind::cron};
inline const QString storedKey = QStringLiteral("backend.utility");

QString rawValue(UtilityKind kind);
// Exactly the nine raw values.
std::optional<UtilityKind> fromRawValue(const QString& raw);
QString title(UtilityKind kind);
// The symbol name of its row.
QString icon(UtilityKind kind);

// The stored tool; any other stored text shows the JWT decoder.
UtilityKind current(const Defaults& defaults);
// A press of a row, the current one too: stores the raw value and queues one
// "backend.utility" event with {"tool": raw value}.
void choose(UtilityKind kind, Defaults& defaults, Telemetry& telemetry);

} // namespace UtilityKinds

} // namespace mirelto
