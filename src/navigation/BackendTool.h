#pragma once

#include <QString>

#include <array>
#include <optional>

namespace mirelto {

// The tools of the backend section, in their fixed order.
enum class BackendTool { http, graphql, realtime, database, utilities };

namespace BackendTools {

inline constexpr std::array<BackendTool, 5> allCases{BackendTool::http, BackendTool::graphql, BackendTool::realtime,
                                                     BackendTool::database, BackendTool::utilities};

QString rawValue(BackendTool tool);
std::optional<BackendTool> fromRawValue(const QString& raw);
QString title(BackendTool tool);
// The symbol name shown with the tool.
QString icon(BackendTool tool);

} // namespace BackendTools

} // namespace mirelto
