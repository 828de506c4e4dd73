/*
 * Answers database calls in tests without a server, following a script shared with the test
 * thread. The test sets the script's flags, and the driver notes its calls there in the order they
 * come. connect() can be held until release() or cancel(), and a "BLOCK" query until cancel(). The
 * driver shares ownership of the script, so a test that keeps its own pointer can still read it
 * after the driver is gone.
 */
#pragma once

#include "db/DBDriver.h"

#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace mirelto::test {

// What the scripted driver did and will do, shared with the test thread.
struct Script {
    std::mutex mutex;
    std::condition_variable wake;
    QStringList calls;
    QStringList passwords;
    bool failConnect = false;
    // connect() waits until this is cleared or the driver is cancelled.
    bool holdConnect = false;
    bool failTree = false;
    // What tree() gives; one empty "tables" group unless set.
    std::optional<std::vector<DBTreeNode>> nodes;
    bool cancelled = false;
    // Counts the drivers now living on this script, so a test can see that one was really
    // destroyed.
    int alive = 0;

    void release()
    {
        {
            std::lock_guard lock(mutex);
            holdConnect = false;
        }
        // Waiters are woken after the lock is let go, so they do not wake just to block on the
        // mutex.
        wake.notify_all();
    }
    void note(const QString& call)
    {
        std::lock_guard lock(mutex);
        calls << call;
    }
    QStringList seen()
    {
        // Gives a copy made under the lock, so the test can walk it while the driver goes on
        // noting calls.
        std::lock_guard lock(mutex);
        return calls;
    }
};

// Texts steer it: "FAIL…" fails, "SLEEP…" takes 200 ms, "BLOCK" waits until
// cancelled; anything else gives one result tagged with the text.
class FakeDriver : public DBDriver {
public:
    explicit FakeDriver(std::shared_ptr<Script> s) : s_(std::move(s))
    {
        std::lock_guard lock(s_->mutex);
        ++s_->alive;
    }
    ~FakeDriver() override
    {
        std::lock_guard lock(s_->mutex);
        --s_->alive;
    }

    DBResult<DBDone> connect() override
    {
        s_->note(QStringLiteral("connect"));
        {
            std::unique_lock lock(s_->mutex);
            // The condition is checked under the lock before sleeping, so a release() or cancel()
            // that came earlier is not missed.
            s_->wake.wait(lock, [&] { return !s_->holdConnect || s_->cancelled; });
        }
        if (s_->failConnect)
            return DBError{QStringLiteral("connection refused")};
        return DBDone{};
    }
    DBResult<std::vector<DBResultSet>> execute(const QString& text) override
    {
        s_->note(QStringLiteral("execute ") + text);
        if (text.startsWith(u"FAIL"))
            return DBError{QStringLiteral("syntax error near ") + text};
        if (text.startsWith(u"SLEEP"))
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (text == u"BLOCK") {
            std::unique_lock lock(s_->mutex);
            // Neither the driver nor the script clears cancelled, so after one cancel() a later
            // "BLOCK" comes back at once with this error.
            s_->wake.wait(lock, [&] { return s_->cancelled; });
            return DBError{QStringLiteral("interrupted")};
        }
        DBResultSet r;
        r.columns = {QStringLiteral("text")};
        r.rows = {{text}};
        r.tag = QStringLiteral("DONE 1");
        return std::vector<DBResultSet>{r};
    }
    DBResult<std::vector<DBTreeNode>> tree(const QString& filter) override
    {
        s_->note(QStringLiteral("tree ") + filter);
        {
            std::lock_guard lock(s_->mutex);
            if (s_->failTree)
                return DBError{QStringLiteral("the tree could not be read")};
            if (s_->nodes)
                return *s_->nodes;
        }
        DBTreeNode n;
        n.id = n.name = QStringLiteral("tables");
        n.children = std::vector<DBTreeNode>{};
        return std::vector<DBTreeNode>{n};
    }
    void close() override { s_->note(QStringLiteral("close")); }
    void cancel() override
    {
        {
            std::lock_guard lock(s_->mutex);
            s_->cancelled = true;
        }
        s_->wake.notify_all();
    }

private:
    std::shared_ptr<Script> s_;
};

} // namespace mirelto::test
