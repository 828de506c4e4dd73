#pragma once

#include "app/Composition.h"
#include "localisation/L10n.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"

namespace mirelto::test {

// A store fed directly, without a link: what the pages read of it. Sending
// reaches no app.
struct FedStore : ::testing::Test {
    std::unique_ptr<AppStore> owned = composeStore(freePort());
    AppStore& store = *owned;
    QUuid conn = QUuid::createUuid();

    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        store.hello(conn, msg(R"({"app":"Shop","platform":"ios","device":"one"})"), false);
    }
    void feed(const JSONValue& m) { store.handle(conn, m, false); }
    void feed(const char* json) { feed(msg(json)); }
};

} // namespace mirelto::test
