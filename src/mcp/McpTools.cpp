#include "mcp/McpService.h"

#include "store/AppStore.h"

namespace mirelto {

const JSONValue& McpService::toolDefinitions()
{
    static const JSONValue definitions = JSONValue::array();
    return definitions;
}

McpToolResult McpService::run(const QString& name, const JSONValue& arguments)
{
    Q_UNUSED(arguments);
    if (!store())
        return McpToolResult::failure(QStringLiteral("MirelTo is starting"));
    return McpToolResult::failure(QStringLiteral("Unknown tool ") + name);
}

} // namespace mirelto
