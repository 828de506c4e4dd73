/*
 * Checks the keychain store against a real Secret Service, with none reachable, and over an
 * in-memory backend. The backend is static state shared by every store object, so each test
 * installs its own before making calls. The Secret Service tests write through the store and read
 * back with an outside tool, or the reverse, so that a mistake made alike in reading and writing
 * still shows. Throughout, a missing item and a failed keyring must stay distinct results. The
 * last test covers asynchronous calls: work runs on another thread and results return to the main
 * one.
 */
#include "platform/KeychainStore.h"

#include "support/Services.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// The service is a member, and GoogleTest builds a new fixture for each test, so items or a lock
// left by one test do not reach the next.
class SecretServiceKeychainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its service.
        ASSERT_TRUE(secrets.start()) << secrets.error().toStdString();
        KeychainStore::setBackend(secretServiceKeychain());
    }

    // Reads an item without going through KeychainStore, matching on the service and account
    // attributes. The flag behind ok tells a failed lookup from a successful one.
    QByteArray lookup(const QString& service, const QString& account, bool* ok = nullptr)
    {
        return secrets.secretTool({"lookup", "service", service, "account", account}, ok);
    }

    PrivateSecretService secrets;
};

} // namespace

TEST_F(SecretServiceKeychainTest, StoresReplacesRemovesAndSearchesOneService)
{
    const KeychainStore a(QStringLiteral("com.tolvaresk.mirelto.test-a"));
    const KeychainStore b(QStringLiteral("com.tolvaresk.mirelto.test-b"));

    EXPECT_TRUE(a.get("token").notFound());
    EXPECT_TRUE(a.set("never-stored", std::nullopt).ok) << "removing a missing item is no error";

    ASSERT_TRUE(a.set("token", QStringLiteral("first")).ok);
    ASSERT_TRUE(a.set("token", QStringLiteral("sécond ✓")).ok);
    bool ok = false;
    EXPECT_EQ(QString::fromUtf8(lookup(a.service(), "token", &ok)), QStringLiteral("sécond ✓"));
    EXPECT_TRUE(ok);
    const QByteArray listed = secrets.secretTool({"search", "--all", "service", a.service(), "account", "token"});
    // The added newline lets a header on the very first line match as well: output beginning with
    // "[/" counts 1, and a second item would make it 2.
    EXPECT_EQ(("\n" + listed).count("\n[/"), 1) << "a replaced item stays one item:\n" << listed.constData();
    const KeychainRead read = a.get("token");
    ASSERT_TRUE(read.found());
    EXPECT_EQ(read.value, QStringLiteral("sécond ✓"));

    // Items written from outside with the same attributes are found too; bytes
    // that are not UTF-8 are no usable text, which is not a keyring failure.
    secrets.secretTool({"store", "--label=outside", "service", a.service(), "account", "outside"}, &ok, "from-tool");
    ASSERT_TRUE(ok);
    secrets.secretTool({"store", "--label=bytes", "service", a.service(), "account", "bytes"}, &ok, "\xff\xfe\x80");
    ASSERT_TRUE(ok);
    EXPECT_EQ(a.get("outside").value, QStringLiteral("from-tool"));
    EXPECT_TRUE(a.get("bytes").notFound());

    ASSERT_TRUE(b.set("token", QStringLiteral("other service")).ok);
    const KeychainSearch all = a.all();
    ASSERT_TRUE(all.ok) << all.error.toStdString();
    // Neither the undecodable "bytes" item nor the other service's token may appear, and the
    // unreadable item must not fail the whole search.
    const std::map<QString, QString> expected{{"outside", "from-tool"}, {"token", QString::fromUtf8("sécond ✓")}};
    EXPECT_EQ(all.items, expected);

    // An empty value removes, like an absent one.
    ASSERT_TRUE(a.set("token", QString()).ok);
    EXPECT_TRUE(a.get("token").notFound());
    // The store reporting notFound is not enough; the outside lookup must fail too, which shows
    // the item has left the keyring.
    lookup(a.service(), "token", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(b.get("token").value, QStringLiteral("other service"));
}

TEST_F(SecretServiceKeychainTest, LockedKeyringIsAnErrorAndNotAnEmptyOne)
{
    const KeychainStore store(KeychainStore::identityService);
    ASSERT_TRUE(store.set("device.key", QStringLiteral("kept")).ok);
    // Locking comes after the first set, since writing to a locked keyring fails, as checked
    // below.
    ASSERT_TRUE(secrets.lock()) << secrets.error().toStdString();

    const KeychainRead read = store.get("device.key");
    // Were this notFound, a caller could take the key for missing and create a new one over the
    // stored one.
    EXPECT_TRUE(read.failed());
    EXPECT_FALSE(read.error.isEmpty());
    EXPECT_FALSE(store.all().ok);
    EXPECT_FALSE(store.set("device.key", QStringLiteral("replacement")).ok);
    // Only items are locked: a name that was never stored is still missing.
    EXPECT_TRUE(store.get("device.cert").notFound());
}

TEST(KeychainStore, WithoutASecretServiceEveryCallFails)
{
    // The test environment has no session bus at all.
    KeychainStore::setBackend(secretServiceKeychain());
    const KeychainStore store(KeychainStore::identityService);
    const KeychainRead read = store.get("device.key");
    EXPECT_TRUE(read.failed());
    EXPECT_FALSE(read.error.isEmpty());
    EXPECT_FALSE(store.set("device.key", QStringLiteral("x")).ok);
    EXPECT_FALSE(store.all().ok);
}

TEST(KeychainStore, AsyncWorkRunsOffTheMainThreadInOrderAndSkipsAGoneReceiver)
{
    // The test keeps its own pointer to the backend so that it can switch failures on and off
    // later.
    auto memory = std::make_shared<MemoryKeychain>();
    KeychainStore::setBackend(memory);
    const KeychainStore store(QStringLiteral("svc"));
    QThread* main = QThread::currentThread();

    QObject receiver;
    auto gone = std::make_unique<QObject>();
    QStringList seen;
    bool offMain = true;
    for (int i = 0; i < 5; ++i) {
        KeychainStore::runAsync<KeychainRead>(
            &receiver,
            [&, i] {
                offMain = offMain && QThread::currentThread() != main;
                // Set and get share one work item: if another item ran between them, the value
                // read could belong to a different i, and the list 0 to 4 would not come out.
                store.set("n", QString::number(i));
                return store.get("n");
            },
            [&](KeychainRead r) {
                EXPECT_EQ(QThread::currentThread(), main);
                seen << r.value;
            });
    }
    bool goneCalled = false;
    KeychainStore::runAsync<KeychainRead>(
        gone.get(), [&] { return store.get("n"); }, [&](KeychainRead) { goneCalled = true; });
    // The main thread has not returned to its event loop since the call, so the receiver is gone
    // before a result can be delivered to it.
    gone.reset();

    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 5, 10000);
    EXPECT_EQ(seen, QStringList({"0", "1", "2", "3", "4"}));
    EXPECT_TRUE(offMain);
    // An absence can't be waited for, so the loop runs a little longer to give a wrong delivery
    // time to show up.
    QTest::qWait(50);
    EXPECT_FALSE(goneCalled);

    memory->setFailure("locked");
    EXPECT_TRUE(store.get("n").failed());
    EXPECT_FALSE(store.set("n", QStringLiteral("x")).ok);
    memory->setFailure({});
    // The failed write of "x" left nothing behind: the value is still the one from the last loop
    // pass, i = 4.
    EXPECT_EQ(store.get("n").value, QStringLiteral("4"));
}
