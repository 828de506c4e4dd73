#pragma once

#include "account/Account.h"
#include "platform/Defaults.h"
#include "platform/KeychainStore.h"
#include "support/AccountService.h"
#include "ui/views/ViewFixture.h"

#include <QTest>

#include <memory>

namespace mirelto::test {

// An offscreen view test over a signed-out account whose keyring is in
// memory and whose service is the scripted fake.
class AccountViewTest : public ViewTest {
public:
    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_TRUE(fake.start()) << fake.server().error().toStdString();
        KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
        Defaults::standard().remove("account.user");
        account = std::make_unique<Account>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return account->loaded(); }, 10000));
    }
    void TearDown() override
    {
        fake.release();
        account.reset();
        ViewTest::TearDown();
    }

    // Waits for the account's running action to end.
    void settle()
    {
        // Generous: an account with hundreds of sessions and devices takes
        // tens of seconds to load under the sanitizers on a busy machine.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !account->busy(); }, 90000)) << "the action ends";
        QTest::qWait(1);
    }
    void signIn(bool twoFactor = false)
    {
        fake.setUser(AccountServiceFake::user("ada@example.com", twoFactor));
        fake.queue(okReply(JSONValue::object(
            {{"token", "mxs_session1"}, {"user", AccountServiceFake::user("ada@example.com", twoFactor)}})));
        account->login("ada@example.com", "pw");
        settle();
        ASSERT_TRUE(account->signedIn()) << account->error().toStdString();
    }
    size_t count(const QByteArray& method, const QByteArray& target) const
    {
        size_t n = 0;
        for (const ServerRequest& r : fake.requests())
            n += r.method == method && r.target == target;
        return n;
    }

    AccountServiceFake fake;
    std::unique_ptr<Account> account;
};

} // namespace mirelto::test
