#pragma once

#include "store/AppStore.h"

#include <memory>

namespace mirelto {

// The composition of the application's core: builds the debug link server,
// the capture store around it, and as the store's children the test centre,
// the API client and the native sampler; wires the store to them, to the MCP
// service and to the device identity. Starts nothing: the store's start()
// starts the link and attaches the MCP service. The application and the
// tests build the store only through here.
std::unique_ptr<AppStore> composeStore(quint16 port = AppStore::defaultPort);

} // namespace mirelto
