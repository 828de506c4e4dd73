#include "backend/DBKeychain.h"

namespace mirelto {

const QString DBKeychain::service = QStringLiteral("com.tolvaresk.mirelto.db");

KeychainRead DBKeychain::password(const QString& connectionId)
{
    return KeychainStore(service).get(connectionId);
}

KeychainWrite DBKeychain::setPassword(const QString& password, const QString& connectionId)
{
    const KeychainStore store(service);
    const KeychainWrite removed = store.set(connectionId, std::nullopt);
    if (password.isEmpty())
        return removed;
    return store.set(connectionId, password);
}

} // namespace mirelto
