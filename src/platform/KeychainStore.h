#pragma once

#include "platform/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace mirelto {

// What a keyring read found. "Not found" and "error" are kept apart so that a
// locked or unreachable keyring is never mistaken for an empty one.
struct KeychainRead {
    enum class Status { Found, NotFound, Error };
    Status status = Status::NotFound;
    QString value; // the stored text when found
    QString error; // why the keyring could not answer

    bool found() const { return status == Status::Found; }
    bool notFound() const { return status == Status::NotFound; }
    bool failed() const { return status == Status::Error; }
};

struct KeychainWrite {
    bool ok = false;
    QString error;
};

// Every item of one service, by account name.
struct KeychainSearch {
    bool ok = false;
    std::map<QString, QString> items;
    QString error;
};

// Where keyring items live. Calls may block (D-Bus, an unlock prompt), so
// callers keep them off the UI thread; implementations are thread-safe.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;
    virtual KeychainRead get(const QString& service, const QString& account) = 0;
    // Replaces the item, or adds it when there is none.
    virtual KeychainWrite store(const QString& service, const QString& account, const QString& value) = 0;
    // Removing an item that does not exist succeeds.
    virtual KeychainWrite remove(const QString& service, const QString& account) = 0;
    virtual KeychainSearch search(const QString& service) = 0;
};

// The desktop's Secret Service (gnome-keyring, KWallet…) through libsecret.
std::shared_ptr<KeychainBackend> secretServiceKeychain();

// A keyring in memory, for tests. setFailure() makes every call fail as a
// locked or missing keyring would, until it is called with an empty text.
class MemoryKeychain : public KeychainBackend {
public:
    KeychainRead get(const QString& service, const QString& account) override;
    KeychainWrite store(const QString& service, const QString& account, const QString& value) override;
    KeychainWrite remove(const QString& service, const QString& account) override;
    KeychainSearch search(const QString& service) override;

    void setFailure(const QString& error);
    // Puts bytes in place as they are, also ones that are not UTF-8.
    void put(const QString& service, const QString& account, const QByteArray& bytes);
    std::optional<QByteArray> raw(const QString& service, const QString& account) const;
    int writes() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<QString, QString>, QByteArray> items_;
    QString failure_;
    int writes_ = 0;
};

// Short texts in the keyring, one item per account name, all under one
// service. The calls block; run them through runAsync() from the UI thread.
class KeychainStore {
public:
    // The service of the account's and the device identity's items.
    static const QString identityService;

    explicit KeychainStore(QString service);

    const QString& service() const { return service_; }

    KeychainRead get(const QString& account) const;
    // Replaces the item; an absent or empty value removes it.
    KeychainWrite set(const QString& account, const std::optional<QString>& value) const;
    // Every item of this service.
    KeychainSearch all() const;

    // The process-wide keyring: the Secret Service unless replaced. Tests
    // install a MemoryKeychain, so no test touches the user's keyring.
    static std::shared_ptr<KeychainBackend> backend();
    static void setBackend(std::shared_ptr<KeychainBackend> backend);

    // Runs `work` on the keyring thread (one at a time, in order) and hands
    // its result to `done` on the main thread, unless `context` is gone by then.
    template <typename Result>
    static void runAsync(QObject* context, std::function<Result()> work, std::function<void(Result)> done)
    {
        QPointer<QObject> guard(context);
        post([guard, work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<Result>(work());
            deliver([guard, result, done = std::move(done)] {
                if (guard)
                    done(std::move(*result));
            });
        });
    }

    // runAsync() for a coroutine: `co_await KeychainStore::async<R>(work)`.
    template <typename Result>
    static Callback<Result> async(std::function<Result()> work)
    {
        return Callback<Result>([work = std::move(work)](QObject* context, typename Callback<Result>::Deliver deliver) {
            runAsync<Result>(context, work, std::move(deliver));
        });
    }

    // Runs `work` on the keyring thread without waiting for it.
    static void post(std::function<void()> work);

private:
    static void deliver(std::function<void()> onMain);

    QString service_;
};

} // namespace mirelto
