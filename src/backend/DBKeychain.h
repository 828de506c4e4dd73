#pragma once

#include "platform/KeychainStore.h"

#include <QString>

namespace mirelto {

// Connection passwords in the system keyring: service
// "com.tolvaresk.mirelto.db", account the connection id. The calls block
// (D-Bus, an unlock prompt); callers run them off the UI thread.
namespace DBKeychain {

extern const QString service;

// "Not found" and a failing keyring stay apart.
KeychainRead password(const QString& connectionId);
// Removes any stored password first; an empty password stops there.
KeychainWrite setPassword(const QString& password, const QString& connectionId);

} // namespace DBKeychain

} // namespace mirelto
