/*
 * Keeps connection passwords in the system keyring and falls back to a map in memory when a write
 * fails. The map and its mutex form one object shared across the process. setPassword adds or
 * removes an entry there, password looks there before it asks the keyring, and isHeld only tests
 * for one.
 */
#include "backend/DBKeychain.h"

#include "localisation/FeatureStrings.h"

#include <map>
#include <mutex>

namespace mirelto {

namespace {

// Passwords the keyring refused, by connection id, for this run.
struct Held {
    std::mutex mutex;
    std::map<QString, QString> passwords;
};

Held& held()
{
    static Held one;
    return one;
}

void hold(const QString& connectionId, const std::optional<QString>& password)
{
    Held& h = held();
    std::lock_guard lock(h.mutex);
    if (password)
        h.passwords[connectionId] = *password;
    else
        h.passwords.erase(connectionId);
}

} // namespace

const QString DBKeychain::service = QStringLiteral("com.tolvaresk.mirelto.db");

KeychainRead DBKeychain::password(const QString& connectionId)
{
    {
        // This scope drops the lock before the keyring is asked, so a slow unlock prompt does not
        // make isHeld wait on the mutex.
        Held& h = held();
        std::lock_guard lock(h.mutex);
        if (auto it = h.passwords.find(connectionId); it != h.passwords.end())
            return {KeychainRead::Status::Found, it->second, {}};
    }
    return KeychainStore(service).get(connectionId);
}

KeychainWrite DBKeychain::setPassword(const QString& password, const QString& connectionId)
{
    const KeychainStore store(service);
    const KeychainWrite removed = store.set(connectionId, std::nullopt);
    if (password.isEmpty()) {
        hold(connectionId, std::nullopt);
        return removed;
    }
    const KeychainWrite written = store.set(connectionId, password);
    // A successful write must also erase an older held password: password() looks at the map first
    // and would go on returning the old one.
    hold(connectionId, written.ok ? std::nullopt : std::optional<QString>(password));
    return written;
}

bool DBKeychain::isHeld(const QString& connectionId)
{
    Held& h = held();
    std::lock_guard lock(h.mutex);
    return h.passwords.count(connectionId) > 0;
}

QString DBKeychain::heldNotice()
{
    return BL::t("The system keyring is not available, so the password is kept only until MirelTo quits.",
                 "Системная связка ключей недоступна, поэтому пароль хранится только до выхода из MirelTo.");
}

} // namespace mirelto
