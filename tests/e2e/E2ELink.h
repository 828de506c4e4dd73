#pragma once

// The test centre of a real store, with Python playing the apps on the link,
// and a way to run one of its waits to the end.

#include "e2e/TestCenter.h"
#include "store/AppStore.h"
#include "support/StoreLink.h"
#include "support/StoreTestSupport.h"

#include <QTest>

#include <optional>

namespace mirelto::test {

// Runs a task on the main thread; `finish` spins the event loop until it ends.
template <typename T>
struct Running {
    std::optional<T> result;
    TaskScope scope;

    explicit Running(Task<T> task) { scope.spawn(run(std::move(task), result)); }
    static Task<void> run(Task<T> task, std::optional<T>& out) { out = co_await std::move(task); }
    bool finish(int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs);
    }
};

template <typename T>
std::optional<T> finished(Task<T> task)
{
    Running<T> running(std::move(task));
    EXPECT_TRUE(running.finish()) << "the wait never ended";
    return running.result;
}

struct E2ELink : StoreLink {
    QUuid a;
    TestCenter& center() { return *store->tests(); }

    void SetUp() override
    {
        StoreLink::SetUp();
        a = app("a", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"A"})"));
    }
    QUuid second() { return app("b", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"B"})")); }
    // The kinds of the messages app `name` received, "rules" left out.
    QStringList kinds(const QString& name)
    {
        QStringList out;
        for (const StorePeer::Event& e : peer->received(name)) {
            const QString t = e.msg.value(u"t").toString();
            if (t != u"rules")
                out << t;
        }
        return out;
    }
};

} // namespace mirelto::test
