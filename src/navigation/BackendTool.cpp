/*
 * Turns a backend tool into its stored key, its title and its symbol, and a stored key back into
 * the tool. The raw values outlive a run: Page puts them into its storage keys, so changing one
 * makes pages remembered under the old text unreadable. Titles follow the interface language and
 * must not be used as keys.
 */
#include "navigation/BackendTool.h"

#include "localisation/FeatureStrings.h"
#include "ui/Symbols.h"

namespace mirelto::BackendTools {

QString rawValue(BackendTool tool)
{
    switch (tool) {
    case BackendTool::http:
        return QStringLiteral("http");
    case BackendTool::graphql:
        return QStringLiteral("graphql");
    case BackendTool::realtime:
        return QStringLiteral("realtime");
    case BackendTool::database:
        return QStringLiteral("database");
    case BackendTool::utilities:
        return QStringLiteral("utilities");
    }
    return {};
}

// Tries allCases by exact, case-sensitive match, so a tool left out of that array could be stored
// but not read back. Unknown text gives nullopt.
std::optional<BackendTool> fromRawValue(const QString& raw)
{
    for (BackendTool tool : allCases) {
        if (rawValue(tool) == raw)
            return tool;
    }
    return std::nullopt;
}

QString title(BackendTool tool)
{
    switch (tool) {
    case BackendTool::http:
        return QStringLiteral("HTTP");
    case BackendTool::graphql:
        return QStringLiteral("GraphQL");
    case BackendTool::realtime:
        return QStringLiteral("WebSocket · SSE");
    case BackendTool::database:
        return BL::t("Databases", "Базы данных");
    case BackendTool::utilities:
        return BL::t("Utilities", "Утилиты");
    }
    return {};
}

QString icon(BackendTool tool)
{
    switch (tool) {
    case BackendTool::http:
        return Symbols::name("paperplane");
    case BackendTool::graphql:
        return Symbols::name("point.3.filled.connected.trianglepath.dotted");
    case BackendTool::realtime:
        return Symbols::name("dot.radiowaves.left.and.right");
    case BackendTool::database:
        return Symbols::name("cylinder.split.1x2");
    case BackendTool::utilities:
        return Symbols::name("wrench.and.screwdriver");
    }
    return {};
}

} // namespace mirelto::BackendTools
