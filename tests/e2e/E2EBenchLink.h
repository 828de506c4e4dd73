#pragma once

// The benchmarks' link: a started store on a free loopback port and Python
// playing app "a" on it, hello said.

#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/StorePeer.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QTest>

#include <memory>

namespace mirelto::test {

struct E2EBenchLink {
    quint16 port = freePort();
    std::unique_ptr<AppStore> owned = composeStore(port);
    AppStore& store = *owned;
    std::unique_ptr<StorePeer> peer;
    QString error;

    // False, with `error`, when the server or the app does not come up.
    bool start()
    {
        store.start();
        if (!QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) {
            error = QStringLiteral("link server not listening");
            return false;
        }
        peer = std::make_unique<StorePeer>(port);
        const bool ready = peer->open(QStringLiteral("a"))
            && peer->send(QStringLiteral("a"), msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"A"})"))
            && peer->waitForKind(QStringLiteral("a"), QStringLiteral("rules"));
        if (!ready)
            error = peer->error();
        return ready;
    }

    // start(), and the app answers every tap at once.
    bool startAnsweringTaps()
    {
        if (!start())
            return false;
        if (peer->answer(QStringLiteral("a"), QStringLiteral("test.tap"), msg(R"({"t":"test.result","ok":true})"), {"id"}))
            return true;
        error = peer->error();
        return false;
    }
};

} // namespace mirelto::test
