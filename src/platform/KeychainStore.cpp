/*
 * Reads, writes, removes and lists text secrets kept under a service and an account, either in the
 * desktop keyring through libsecret or in a map in memory. A KeychainStore fixes the service and
 * passes each call to the backend currently in the shared slot, which falls back to the keyring
 * when the slot is empty. Those calls block the thread they are made on; post() moves work to the
 * keyring thread, and deliver() hands a follow-up to the application's thread. Both backends guard
 * their calls with a mutex of their own, and both treat bytes that are not UTF-8 as no usable
 * value.
 */
#include "platform/KeychainStore.h"

#include "platform/SerialQueue.h"

#include <QCoreApplication>


#include <libsecret/secret.h>

namespace mirelto {

const QString KeychainStore::identityService = QStringLiteral("com.tolvaresk.mirelto-rn.identity");

namespace {

// One schema for every item; the service attribute keeps the features apart.
const SecretSchema& schema()
{
    static const SecretSchema s = {
        "com.tolvaresk.mirelto.Keychain",
        // Items written by other tools (secret-tool) with the same attributes count too.
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SecretSchemaAttributeType(0)}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return s;
}

// Leaves `error` null, so the same variable can be cleared again or passed to another call. The
// fallback covers a failure that came without a GError.
QString takeError(GError*& error, const char* fallback)
{
    QString text = error && error->message ? QString::fromUtf8(error->message) : QString::fromUtf8(fallback);
    g_clear_error(&error);
    return text;
}

const char* lockedText = "The system keyring is locked.";

// Owns the list and one reference to each item, so every early return in the callers releases
// them. An empty list is a null pointer, which the free call accepts.
struct ItemList {
    GList* items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

struct Attributes {
    GHashTable* table;
    ~Attributes() { g_hash_table_unref(table); }
};

// Reads an item's secret as text; none when the bytes are not UTF-8.
std::optional<QString> secretText(SecretItem* item)
{
    // This returns a reference of our own, which is why it is dropped below, after the text has
    // been copied out.
    SecretValue* value = secret_item_get_secret(item);
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::optional<QString> text;
    // Validated first because QString::fromUtf8 would quietly replace malformed bytes, and a
    // damaged secret would then pass as a real one.
    if (bytes && g_utf8_validate(bytes, gssize(length), nullptr))
        text = QString::fromUtf8(bytes, qsizetype(length));
    secret_value_unref(value);
    return text;
}

// Each public call holds the mutex from start to end. find() relies on that and must not lock
// again, as std::mutex is not recursive.
class SecretServiceKeychain : public KeychainBackend {
public:
    KeychainRead get(const QString& service, const QString& account) override
    {
        std::lock_guard guard(mutex_);
        KeychainRead read;
        ItemList found;
        if (!find(service, &account, found, read.error)) {
            // Kept apart from NotFound so that a locked or unreachable keyring is not mistaken for
            // a secret that was never stored.
            read.status = KeychainRead::Status::Error;
            return read;
        }
        if (!found.items) {
            read.status = KeychainRead::Status::NotFound;
            return read;
        }
        // Several items can match, since attributes beyond service and account do not rule one
        // out. The first that holds valid text wins.
        for (GList* l = found.items; l; l = l->next) {
            if (auto text = secretText(SECRET_ITEM(l->data))) {
                read.status = KeychainRead::Status::Found;
                read.value = *text;
                return read;
            }
        }
        // Present but not text: nothing usable is stored under the name.
        read.status = KeychainRead::Status::NotFound;
        return read;
    }

    KeychainWrite store(const QString& service, const QString& account, const QString& value) override
    {
        std::lock_guard guard(mutex_);
        KeychainWrite write;
        GError* error = nullptr;
        // Named variables keep the UTF-8 bytes alive while libsecret reads them through
        // constData().
        const QByteArray s = service.toUtf8(), a = account.toUtf8(), v = value.toUtf8();
        const QByteArray label = "MirelTo: " + a;
        // The Secret Service replaces an item with the same attributes, so a
        // failed write leaves the old value in place.
        write.ok = secret_password_store_sync(&schema(), SECRET_COLLECTION_DEFAULT, label.constData(), v.constData(),
                                              nullptr, &error, "service", s.constData(), "account", a.constData(),
                                              nullptr);
        if (!write.ok)
            write.error = takeError(error, "The system keyring did not store the item.");
        g_clear_error(&error);
        return write;
    }

    KeychainWrite remove(const QString& service, const QString& account) override
    {
        std::lock_guard guard(mutex_);
        KeychainWrite write;
        GError* error = nullptr;
        const QByteArray s = service.toUtf8(), a = account.toUtf8();
        // The return value is passed over on purpose: it is also false when nothing matched.
        // Success is judged by the error alone, so removing an absent item succeeds.
        secret_password_clear_sync(&schema(), nullptr, &error, "service", s.constData(), "account", a.constData(),
                                   nullptr);
        write.ok = error == nullptr;
        if (!write.ok)
            write.error = takeError(error, "The system keyring did not remove the item.");
        return write;
    }

    KeychainSearch search(const QString& service) override
    {
        std::lock_guard guard(mutex_);
        KeychainSearch result;
        ItemList found;
        if (!find(service, nullptr, found, result.error))
            return result;
        for (GList* l = found.items; l; l = l->next) {
            SecretItem* item = SECRET_ITEM(l->data);
            // `account` below points into this table, so the table has to outlive the copy into
            // `name`.
            Attributes attributes{secret_item_get_attributes(item)};
            const auto* account = static_cast<const gchar*>(g_hash_table_lookup(attributes.table, "account"));
            // The search names only the service, so an item without an account attribute can turn
            // up; it has no key to be listed under.
            if (!account)
                continue;
            const QString name = QString::fromUtf8(account);
            // The first readable item of an account is kept, as in get(). An unreadable one does
            // not claim the name, so a later duplicate can still fill it.
            if (result.items.count(name))
                continue;
            if (auto text = secretText(item))
                result.items.emplace(name, *text);
        }
        result.ok = true;
        return result;
    }

private:
    // The items of the service (and account, when given) with their secrets
    // loaded. A locked item is an error rather than a missing one: the
    // keyring is not asked to prompt, since a prompt nobody answers would
    // hold every caller waiting on this thread.
    bool find(const QString& service, const QString* account, ItemList& out, QString& error)
    {
        GError* gerror = nullptr;
        SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &gerror);
        if (!secrets) {
            error = takeError(gerror, "No Secret Service is running.");
            return false;
        }
        const QByteArray s = service.toUtf8();
        const QByteArray a = account ? account->toUtf8() : QByteArray();
        Attributes attributes{account ? secret_attributes_build(&schema(), "service", s.constData(), "account",
                                                                a.constData(), nullptr)
                                      : secret_attributes_build(&schema(), "service", s.constData(), nullptr)};
        // The list goes into `out` before any check, so the caller's ItemList frees it on the
        // failing paths too.
        out.items = secret_service_search_sync(
            secrets, &schema(), attributes.table,
            SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr, &gerror);
        g_object_unref(secrets);
        if (gerror) {
            error = takeError(gerror, "The system keyring could not be searched.");
            return false;
        }
        // One locked item fails the whole lookup, even when the others are open; search()
        // therefore never returns a partial list because of a lock.
        for (GList* l = out.items; l; l = l->next) {
            if (secret_item_get_locked(SECRET_ITEM(l->data))) {
                error = QString::fromUtf8(lockedText);
                return false;
            }
        }
        return true;
    }

    std::mutex mutex_;
};

// The keyring thread: keyring calls block, so they run here one at a time.
SerialQueue& keyringThread()
{
    static SerialQueue thread(QStringLiteral("mirelto.keyring"));
    return thread;
}

std::mutex& backendMutex()
{
    static std::mutex m;
    return m;
}

// Touch the slot only with backendMutex() held. Being local statics, both are created on first
// use, whatever the order of static initialisation.
std::shared_ptr<KeychainBackend>& backendSlot()
{
    static std::shared_ptr<KeychainBackend> slot;
    return slot;
}

KeychainRead failedRead(const QString& error)
{
    KeychainRead read;
    read.status = KeychainRead::Status::Error;
    read.error = error;
    return read;
}

} // namespace

std::shared_ptr<KeychainBackend> secretServiceKeychain()
{
    static std::shared_ptr<KeychainBackend> backend = std::make_shared<SecretServiceKeychain>();
    return backend;
}

// MemoryKeychain

KeychainRead MemoryKeychain::get(const QString& service, const QString& account)
{
    std::lock_guard guard(mutex_);
    if (!failure_.isEmpty())
        return failedRead(failure_);
    KeychainRead read;
    const auto it = items_.find({service, account});
    if (it == items_.end())
        return read;
    // Bytes that are not text give the same result as a missing entry.
    if (!g_utf8_validate(it->second.constData(), gssize(it->second.size()), nullptr))
        return read;
    read.status = KeychainRead::Status::Found;
    read.value = QString::fromUtf8(it->second);
    return read;
}

KeychainWrite MemoryKeychain::store(const QString& service, const QString& account, const QString& value)
{
    std::lock_guard guard(mutex_);
    if (!failure_.isEmpty())
        return {false, failure_};
    items_[{service, account}] = value.toUtf8();
    // Counts every successful store, even of an unchanged value; remove() counts only when an
    // entry was really erased.
    ++writes_;
    return {true, {}};
}

KeychainWrite MemoryKeychain::remove(const QString& service, const QString& account)
{
    std::lock_guard guard(mutex_);
    if (!failure_.isEmpty())
        return {false, failure_};
    if (items_.erase({service, account}))
        ++writes_;
    return {true, {}};
}

KeychainSearch MemoryKeychain::search(const QString& service)
{
    std::lock_guard guard(mutex_);
    KeychainSearch result;
    if (!failure_.isEmpty()) {
        result.error = failure_;
        return result;
    }
    for (const auto& [key, bytes] : items_) {
        if (key.first == service && g_utf8_validate(bytes.constData(), gssize(bytes.size()), nullptr))
            result.items.emplace(key.second, QString::fromUtf8(bytes));
    }
    result.ok = true;
    return result;
}

// While the text is not empty, get, store, remove and search fail with it; an empty text ends
// that.
void MemoryKeychain::setFailure(const QString& error)
{
    std::lock_guard guard(mutex_);
    failure_ = error;
}

// Bypasses both the set failure and the write count, and takes any bytes, including ones that
// store() could not produce from a QString.
void MemoryKeychain::put(const QString& service, const QString& account, const QByteArray& bytes)
{
    std::lock_guard guard(mutex_);
    items_[{service, account}] = bytes;
}

std::optional<QByteArray> MemoryKeychain::raw(const QString& service, const QString& account) const
{
    std::lock_guard guard(mutex_);
    const auto it = items_.find({service, account});
    if (it == items_.end())
        return std::nullopt;
    return it->second;
}

int MemoryKeychain::writes() const
{
    std::lock_guard guard(mutex_);
    return writes_;
}

// KeychainStore

KeychainStore::KeychainStore(QString service) : service_(std::move(service)) {}

// Returns a shared pointer, so a call under way keeps its backend alive when setBackend() swaps
// it. The lock covers only the slot, not the keyring call that follows. After setBackend(nullptr)
// the next use installs the Secret Service again.
std::shared_ptr<KeychainBackend> KeychainStore::backend()
{
    std::lock_guard guard(backendMutex());
    if (!backendSlot())
        backendSlot() = secretServiceKeychain();
    return backendSlot();
}

void KeychainStore::setBackend(std::shared_ptr<KeychainBackend> backend)
{
    std::lock_guard guard(backendMutex());
    backendSlot() = std::move(backend);
}

KeychainRead KeychainStore::get(const QString& account) const
{
    return backend()->get(service_, account);
}

// An absent or empty value removes the item: set("a", "") ends in remove(service_, "a"), so no
// empty secret is written from here.
KeychainWrite KeychainStore::set(const QString& account, const std::optional<QString>& value) const
{
    if (!value || value->isEmpty())
        return backend()->remove(service_, account);
    return backend()->store(service_, account, *value);
}

KeychainSearch KeychainStore::all() const
{
    return backend()->search(service_);
}

void KeychainStore::post(std::function<void()> work)
{
    keyringThread().post(std::move(work));
}

// Queued even when called on the application's own thread, so `onMain` runs later from the event
// loop and never inside this call. Without an application object it is dropped.
void KeychainStore::deliver(std::function<void()> onMain)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(onMain), Qt::QueuedConnection);
}

} // namespace mirelto
