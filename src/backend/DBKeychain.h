#pragma once

#include "platform/KeychainStore.h"

#include <QString>

namespace mirelto {

// Connection passwords in the system keyring: service
// "com.tolvaresk.mirelto.db", account the connection id. The calls block
// (D-Bus, an unlock prompt); callers run them off the UI thread.
//
// A password the keyring does not take is held in memory until the process
// ends, so the connection still opens in this run; it never goes to a file.
namespace DBKeychain {

extern const QString service;

// The password held in memory, else the keyring's. "Not found" and a
// failing keyring stay apart.
KeychainRead password(const QString& connectionId);
// Removes any stored password first; an empty password stops there. A
// failed write is reported and the password held in memory.
KeychainWrite setPassword(const QString& password, const QString& connectionId);
// Whether this run holds the connection's password because the keyring did
// not take it. Does not block.
bool isHeld(const QString& connectionId);
// What the user is told when a password is held in memory only.
QString heldNotice();

} // namespace DBKeychain

} // namespace mirelto
