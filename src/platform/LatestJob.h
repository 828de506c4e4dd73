#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace mirelto {

// Work for a view done on the thread pool, of which only the latest is
// delivered: a job overtaken by a newer one is skipped or its result dropped.
// The result reaches `done` on the main thread while `owner` lives.
template <typename Result>
class LatestJob {
public:
    explicit LatestJob(QObject* owner) : owner_(owner) { }

    void run(std::function<Result()> work, std::function<void(Result)> done)
    {
        const quint64 generation = ++*latest_;
        QPointer<QObject> owner(owner_);
        QThreadPool::globalInstance()->start([latest = latest_, generation, owner, work = std::move(work),
                                              done = std::move(done)] {
            if (*latest != generation)
                return;
            auto result = std::make_shared<Result>(work());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [latest, generation, owner, done, result] {
                    if (owner && *latest == generation)
                        done(std::move(*result));
                },
                Qt::QueuedConnection);
        });
    }
    // Drops whatever is under way, as a result made at once does.
    void cancel() { ++*latest_; }

private:
    QObject* owner_;
    std::shared_ptr<std::atomic<quint64>> latest_ = std::make_shared<std::atomic<quint64>>(0);
};

} // namespace mirelto
