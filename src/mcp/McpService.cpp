#include "mcp/McpService.h"

#include "store/AppStore.h"

namespace mirelto {

McpService& McpService::shared()
{
    static McpService* instance = new McpService;
    return *instance;
}

void McpService::attach(AppStore* store)
{
    store_ = store;
}

AppStore* McpService::store() const
{
    return store_.data();
}

} // namespace mirelto
