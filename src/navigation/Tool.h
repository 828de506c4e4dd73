#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace mirelto {

// The tool panels of the main window, in their fixed order.
enum class Tool {
    overview,
    logs,
    network,
    api,
    websocket,
    rules,
    errors,
    vitals,
    performance,
    layout,
    state,
    navigation,
    queries,
    storage,
    database,
    cache,
    analytics,
    push,
    commands,
    tests,
};

namespace Tools {

inline constexpr int count = 20;

const std::array<Tool, count>& allCases();
QString rawValue(Tool tool);
std::optional<Tool> fromRawValue(const QString& raw);
// The display title in the interface language.
QString title(Tool tool);
// The symbol name of the tool's icon.
QString icon(Tool tool);

// The tools of the frontend and of the web mode, in case order.
const std::vector<Tool>& frontendTools();
const std::vector<Tool>& webTools();
bool isFrontendTool(Tool tool);
bool isWebTool(Tool tool);

} // namespace Tools

} // namespace mirelto
