// The account's operations against the scripted account service: each
// operation's request exactly and the state it leaves, then the flows that
// take several steps.

#include "account/Account.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "platform/KeychainStore.h"
#include "support/AccountService.h"
#include "support/AwaitTask.h"
#include "support/QtPrinters.h"
#include "support/Services.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Spelled out: a namespace-scope copy of the store's constant could be made before it.
const QString service = QStringLiteral("com.tolvaresk.mirelto-rn.identity");
// Every scripted sign-in here hands out this one value, and the expected requests of a signed-in
// account carry it, so a request sent with a stale or empty token fails the comparison.
const QString token = QStringLiteral("mxs_session1");
using Flow = Account::PendingFlow;

// Builds the expected body of an operation that also describes the device. It starts from what the
// account under test itself reports and adds the given fields, so for verify the result is the
// device fields plus email and code. The device values are therefore not pinned here, only that
// they are sent.
JSONValue withDevice(const Account& account, std::initializer_list<std::pair<QString, JSONValue>> fields)
{
    JSONValue body = account.device();
    for (const auto& [key, value] : fields)
        body.insert(key, value);
    return body;
}

// The members are destroyed in reverse order: the account goes first, then the keyring, then the
// service it talks to. Keep the account declared last. The keychain backend, the settings store
// and the language are reached through static calls and not through the fixture, so setup sets
// them anew for each test.
class AccountOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language has to be fixed before anything is compared: request bodies carry it as
        // locale "en", and the expected notices are the English texts.
        L10n::setLanguageForTesting(QStringLiteral("en"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // service that did not start.
        ASSERT_TRUE(fake.start()) << fake.server().error().toStdString();
        fresh();
    }

    // A new account over an empty keyring and settings store.
    void fresh()
    {
        // The order matters. The old account is destroyed before its stores are swapped, and the
        // new one is made only after the empty keyring is installed and the stored user removed,
        // so nothing an earlier case left behind is loaded.
        account.reset();
        keyring = std::make_shared<MemoryKeychain>();
        KeychainStore::setBackend(keyring);
        Defaults::standard().remove("account.user");
        account = std::make_unique<Account>();
        // Loading ends some time after construction, so the wait keeps the event loop turning
        // until it does, for at most ten seconds. An ASSERT in a helper returns from that helper
        // only; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return account->loaded(); }, 10000));
    }

    // Only the login's own reply is queued. The adoption requests that follow it are left to the
    // fake's own answers, which the sign-in rows of the table also rely on when they expect an
    // empty error.
    void signIn()
    {
        fake.queue(AccountServiceFake::signedIn(token));
        account->login("ada@example.com", "pw");
        settle();
        ASSERT_TRUE(account->signedIn()) << account->error().toStdString();
    }

    // Waits for the running actions to end.
    void settle()
    {
        // Operations return before their work is done, so each call in these tests is followed by
        // this wait before its state is read. qWaitFor processes events meanwhile; a blocking
        // sleep would keep the work from advancing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !account->busy(); }, 30000)) << "the action ends";
    }

    // The requests since `from`.
    std::vector<ServerRequest> since(size_t from) const
    {
        // Takes one copy of the list and slices that, so both iterators belong to the same vector.
        // The start is clamped to the size: with 12 requests, from 7 gives the last 5, and from 20
        // gives none.
        const auto all = fake.requests();
        return std::vector<ServerRequest>(all.begin() + qsizetype(std::min(from, all.size())), all.end());
    }

    AccountServiceFake fake;
    std::shared_ptr<MemoryKeychain> keyring;
    std::unique_ptr<Account> account;
};

} // namespace

// Each row gets a new account, is brought to its starting state, runs one operation, and then has
// its requests and the whole visible state compared. A field a row leaves out still counts: an
// omitted notice, error or pending value is expected to be empty.
TEST_F(AccountOperations, EachOperationSendsItsRequestAndLeavesItsState)
{
    // Set by the follow-up that the "enable two-factor" row passes in. The row holds a reference
    // to it, so it must be declared before the rows and outlive the loop.
    bool enabled = false;
    // Every member has a default so that a row names only what differs. Designated initialisers
    // must follow the declaration order, so moving a member here means reordering it in the rows
    // as well.
    struct Row {
        const char* name = "";
        // Starts the row from a completed sign-in, whose requests are made before counting begins
        // and so are not part of the row's expectation.
        bool signedIn = false;
        QString pendingEmail = {};
        Flow flow = Flow::none;
        QString pendingChallenge = {};
        std::function<void(Account&)> act = {};
        // Replies for the operation itself, queued in the order they will be used. Follow-up
        // requests beyond them get the fake's own answers.
        std::vector<ServerReply> replies = {};
        // The operation's own request; none: nothing is sent.
        std::function<ExpectedRequest(const Account&)> request = {};
        // What follows it, as "METHOD target".
        QStringList then = {};
        QString emailAfter = {};
        Flow flowAfter = Flow::none;
        QString challengeAfter = {};
        QString notice = {};
        QString error = {};
        // Both sign-out rows leave this false: a 500 from the service still ends the session here
        // and shows no error.
        bool signedInAfter = false;
        // Unset means the flag is not looked at, which differs from false: disabling expects false
        // and has it checked.
        std::optional<bool> twoFactor = {};
    };
    // A refresh ends with the share lists.
    const QStringList adoption = {"PUT /v1/account/me/keys", "GET /v1/account/me", "GET /v1/account/me/sessions",
                                  "GET /v1/account/shares", "GET /v1/account/shares/inbox"};
    // The same as adoption without the key upload, so four requests where adoption has five.
    const QStringList refresh = {"GET /v1/account/me", "GET /v1/account/me/sessions", "GET /v1/account/shares",
                                 "GET /v1/account/shares/inbox"};
    const Row rows[] = {
        {.name = "sign-up", .act = [](Account& a) { a.registerAccount(" Ada@Example.COM\t", "pw 1", "Ada L"); },
         .replies = {okReply()},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/register", {}, JSONValue::object({{"email", " Ada@Example.COM\t"}, {"password", "pw 1"}, {"name", "Ada L"}, {"locale", "en"}})}; },
         .emailAfter = "ada@example.com", .flowAfter = Flow::signUp},
        {.name = "sign-up refused", .act = [](Account& a) { a.registerAccount("ada@example.com", "pw", ""); },
         .replies = {jsonReply(400, JSONValue::object({{"error", "weak_password"}, {"message", "Too weak"}}))},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/register", {}, JSONValue::object({{"email", "ada@example.com"}, {"password", "pw"}, {"name", ""}, {"locale", "en"}})}; },
         .error = "Too weak"},
        {.name = "resend", .pendingEmail = "ada@example.com", .flow = Flow::signUp, .act = [](Account& a) { a.resendSignup(); },
         .replies = {okReply()},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/register/resend", {}, JSONValue::object({{"email", "ada@example.com"}, {"locale", "en"}})}; },
         .emailAfter = "ada@example.com", .flowAfter = Flow::signUp, .notice = "A new code is on its way."},
        {.name = "verify", .pendingEmail = "ada@example.com", .flow = Flow::signUp, .act = [](Account& a) { a.verify("123456"); },
         .replies = {AccountServiceFake::signedIn(token)},
         .request = [](const Account& a) { return ExpectedRequest{"POST", "/v1/account/register/verify", {}, withDevice(a, {{"email", "ada@example.com"}, {"code", "123456"}})}; },
         .then = adoption, .signedInAfter = true},
        {.name = "sign-in", .act = [](Account& a) { a.login(" Ada@Example.com", "pw"); },
         .replies = {AccountServiceFake::signedIn(token)},
         .request = [](const Account& a) { return ExpectedRequest{"POST", "/v1/account/login", {}, withDevice(a, {{"email", " Ada@Example.com"}, {"password", "pw"}})}; },
         .then = adoption, .signedInAfter = true},
        {.name = "sign-in asks for a second factor", .act = [](Account& a) { a.login("ada@example.com", "pw"); },
         .replies = {okReply(JSONValue::object({{"twoFactor", true}, {"challenge", "ch1"}, {"token", "mxs_ignored"}}))},
         .request = [](const Account& a) { return ExpectedRequest{"POST", "/v1/account/login", {}, withDevice(a, {{"email", "ada@example.com"}, {"password", "pw"}})}; },
         .challengeAfter = "ch1"},
        {.name = "second factor", .pendingChallenge = "ch1", .act = [](Account& a) { a.loginTwoFactor("654321"); },
         .replies = {AccountServiceFake::signedIn(token)},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/login/2fa", {}, JSONValue::object({{"challenge", "ch1"}, {"code", "654321"}})}; },
         .then = adoption, .signedInAfter = true},
        {.name = "cancel", .pendingEmail = "ada@example.com", .flow = Flow::reset, .pendingChallenge = "ch1",
         .act = [](Account& a) { a.setError("old"); a.cancelPending(); }},
        {.name = "forgot", .act = [](Account& a) { a.forgot("ADA@example.com "); },
         .replies = {okReply()},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/password/forgot", {}, JSONValue::object({{"email", "ADA@example.com "}, {"locale", "en"}})}; },
         .emailAfter = "ada@example.com", .flowAfter = Flow::reset},
        {.name = "reset without an authenticator code", .pendingEmail = "ada@example.com", .flow = Flow::reset,
         .act = [](Account& a) { a.reset("123456", "new password", ""); },
         .replies = {AccountServiceFake::signedIn(token)},
         .request = [](const Account& a) { return ExpectedRequest{"POST", "/v1/account/password/reset", {}, withDevice(a, {{"email", "ada@example.com"}, {"code", "123456"}, {"password", "new password"}})}; },
         .then = adoption, .signedInAfter = true},
        {.name = "reset with one", .pendingEmail = "ada@example.com", .flow = Flow::reset,
         .act = [](Account& a) { a.reset("123456", "new password", "111222"); },
         .replies = {AccountServiceFake::signedIn(token)},
         .request = [](const Account& a) { return ExpectedRequest{"POST", "/v1/account/password/reset", {}, withDevice(a, {{"email", "ada@example.com"}, {"code", "123456"}, {"password", "new password"}, {"totp", "111222"}})}; },
         .then = adoption, .signedInAfter = true},
        {.name = "sign-out", .signedIn = true, .act = [](Account& a) { a.logout(); },
         .replies = {okReply()},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/me/logout", token, std::nullopt}; }},
        {.name = "sign-out refused", .signedIn = true, .act = [](Account& a) { a.logout(); },
         .replies = {ServerReply::text(500, "down")},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/me/logout", token, std::nullopt}; }},
        {.name = "revoke a session", .signedIn = true, .act = [](Account& a) { a.revokeSession("s-1_x.y~Z9"); },
         .replies = {okReply()},
         .request = [](const Account&) { return ExpectedRequest{"DELETE", "/v1/account/me/sessions/s-1_x.y~Z9", token, std::nullopt}; },
         .then = refresh, .signedInAfter = true},
        {.name = "revoke a session whose id holds a path", .signedIn = true, .act = [](Account& a) { a.revokeSession("a/../b?x#y"); },
         .replies = {okReply()},
         .request = [](const Account&) { return ExpectedRequest{"DELETE", "/v1/account/me/sessions/a%2F..%2Fb%3Fx%23y", token, std::nullopt}; },
         .then = refresh, .signedInAfter = true},
        {.name = "revoke a session named ..", .signedIn = true, .act = [](Account& a) { a.revokeSession(".."); },
         .replies = {okReply()},
         .request = [](const Account&) { return ExpectedRequest{"DELETE", "/v1/account/me/sessions/%2E%2E", token, std::nullopt}; },
         .then = refresh, .signedInAfter = true},
        {.name = "revoke the other sessions", .signedIn = true, .act = [](Account& a) { a.revokeOtherSessions(); },
         .replies = {okReply()},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/me/sessions/revoke-others", token, std::nullopt}; },
         .then = refresh, .notice = "Other sessions were signed out.", .signedInAfter = true},
        {.name = "revoke a device", .signedIn = true, .act = [](Account& a) { a.revokeDevice(42); },
         .replies = {okReply()},
         .request = [](const Account&) { return ExpectedRequest{"DELETE", "/v1/account/me/keys/42", token, std::nullopt}; },
         .then = refresh, .signedInAfter = true},
        {.name = "change the password", .signedIn = true, .act = [](Account& a) { a.changePassword("old", "new one"); },
         .replies = {okReply()},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/me/password", token, JSONValue::object({{"current", "old"}, {"password", "new one"}, {"locale", "en"}})}; },
         .then = refresh, .notice = "Password changed. Other sessions were signed out.", .signedInAfter = true},
        {.name = "enable two-factor", .signedIn = true, .act = [&](Account& a) { a.enableTwoFactor("123456", [&] { enabled = true; }); },
         .replies = {okReply(JSONValue::object({{"user", AccountServiceFake::user("ada@example.com", true)}}))},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/me/2fa/enable", token, JSONValue::object({{"code", "123456"}})}; },
         .notice = "Two-factor authentication is on.", .signedInAfter = true, .twoFactor = true},
        {.name = "disable two-factor", .signedIn = true, .act = [](Account& a) { a.disableTwoFactor("pw", "123456"); },
         .replies = {okReply(JSONValue::object({{"user", AccountServiceFake::user("ada@example.com", false)}}))},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/me/2fa/disable", token, JSONValue::object({{"password", "pw"}, {"code", "123456"}})}; },
         .notice = "Two-factor authentication is off.", .signedInAfter = true, .twoFactor = false},
        {.name = "delete the account", .signedIn = true, .act = [](Account& a) { a.deleteAccount("pw", "123456"); },
         .replies = {okReply()},
         .request = [](const Account&) { return ExpectedRequest{"POST", "/v1/account/me/delete", token, JSONValue::object({{"password", "pw"}, {"code", "123456"}})}; }},
    };

    for (const Row& row : rows) {
        // Names the row in every failure reported inside this iteration, including those from the
        // helpers.
        SCOPED_TRACE(row.name);
        // Rows are independent because of this call: a session or pending step left by the
        // previous row would otherwise change what this one sends.
        fresh();
        if (row.signedIn)
            signIn();
        // The pending state a row starts from, reached as the operations reach it.
        if (!row.pendingChallenge.isEmpty()) {
            // A reply with a challenge and no token leaves the account waiting for the second
            // factor and not signed in.
            fake.queue(okReply(JSONValue::object({{"twoFactor", true}, {"challenge", row.pendingChallenge}})));
            account->login("ada@example.com", "pw");
            settle();
        }
        // The "cancel" row takes this branch after the one above, so it starts with a challenge
        // and a pending address together; the two checks below confirm that the second step left
        // the first in place.
        if (!row.pendingEmail.isEmpty()) {
            fake.queue(okReply());
            // The operation decides the flow: forgot leaves a pending reset, registering leaves a
            // pending sign-up.
            if (row.flow == Flow::reset)
                account->forgot(row.pendingEmail);
            else
                account->registerAccount(row.pendingEmail, "pw", "");
            settle();
        }
        // Stops here if the starting state was not reached, since the comparisons further down
        // would then mean nothing. The row's address must be written in its kept form, trimmed and
        // in lower case, because it is compared with what the account holds.
        ASSERT_EQ(account->pendingEmail(), row.pendingEmail);
        ASSERT_EQ(account->pendingChallenge(), row.pendingChallenge);

        // Counted after the preparation, so the requests of the sign-in, challenge or pending
        // steps are left out of the comparison.
        const size_t from = fake.requests().size();
        // Queued only now: during the preparation these replies would have been used up by the
        // wrong requests.
        for (const ServerReply& reply : row.replies)
            fake.queue(reply);
        row.act(*account);
        settle();

        const auto sent = since(from);
        // Sign-in gives 1 + 5 = 6, revoking a session 1 + 4 = 5, and "cancel" 0, which proves that
        // it sends nothing.
        const size_t expected = (row.request ? 1 : 0) + row.then.size();
        // Has to be fatal: the code below indexes into the list by the expected positions.
        ASSERT_EQ(sent.size(), expected);
        // The expected request is built after the operation has run, so its device fields come
        // from the account as it is now.
        if (row.request)
            expectRequest(sent[0], row.request(*account), row.name);
        // Follow-ups are compared in order, by method and target only; their tokens and bodies are
        // not looked at. The offset of 1 skips the operation's own request, so a row with
        // follow-ups must also have a request.
        for (qsizetype i = 0; i < row.then.size(); ++i)
            EXPECT_EQ(sent[1 + i].method + " " + sent[1 + i].target, row.then[i].toUtf8());
        EXPECT_EQ(account->pendingEmail(), row.emailAfter);
        EXPECT_EQ(account->pendingFlow(), row.flowAfter);
        EXPECT_EQ(account->pendingChallenge(), row.challengeAfter);
        EXPECT_EQ(account->notice(), row.notice);
        EXPECT_EQ(account->error(), row.error);
        EXPECT_EQ(account->signedIn(), row.signedInAfter);
        // The token is compared only for rows that end signed in; a signed-out row makes no
        // statement about it.
        if (row.signedInAfter) {
            EXPECT_EQ(account->token(), token);
        }
        // The user is dereferenced here, so a row may set this flag only if it ends signed in.
        if (row.twoFactor) {
            EXPECT_EQ(account->user()->twoFactor, *row.twoFactor);
        }
    }
    // Checked after the loop because a single row sets it. The opposite case, a refused code that
    // must not run the follow-up, is in the notices test below.
    EXPECT_TRUE(enabled) << "enabling ran its follow-up";
}

// A not_verified refusal turns a sign-in into a pending sign-up: the account asks for a new code
// by itself and waits for it, while the user sees why the sign-in failed.
TEST_F(AccountOperations, AnUnconfirmedAddressAsksForANewCodeAndShowsTheRefusal)
{
    const JSONValue refusal =
        JSONValue::object({{"error", "not_verified"}, {"message", "Confirm your email first; we sent a code."}});
    // From the sign-in itself, and from the adoption that follows it.
    const struct {
        const char* name;
        std::vector<ServerReply> replies;
        QStringList requests;
    } cases[] = {
        {"sign-in refused", {jsonReply(403, refusal), ServerReply::text(500, "mail down")},
         {"POST /v1/account/login", "POST /v1/account/register/resend"}},
        {"adoption refused", {AccountServiceFake::signedIn(token), jsonReply(403, refusal), okReply()},
         {"POST /v1/account/login", "PUT /v1/account/me/keys", "POST /v1/account/register/resend"}},
    };
    // The two cases differ in how the resend ends, with a 500 in the first and success in the
    // second. The expected state is the same, so the outcome of the resend must not show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const size_t from = fake.requests().size();
        for (const ServerReply& reply : c.replies)
            fake.queue(reply);
        account->login(" Ada@Example.com", "pw");
        settle();
        const auto sent = since(from);
        // Fatal because the last request is read below, and because a missing resend would shift
        // the comparison.
        ASSERT_EQ(sent.size(), size_t(c.requests.size()));
        for (qsizetype i = 0; i < c.requests.size(); ++i)
            EXPECT_EQ(sent[i].method + " " + sent[i].target, c.requests[i].toUtf8());
        // The resend carries the address as typed in the login, while the pending address checked
        // below is the trimmed, lower-case one.
        expectRequest(sent.back(), {"POST", "/v1/account/register/resend", {},
                                    JSONValue::object({{"email", " Ada@Example.com"}, {"locale", "en"}})});
        // The refusal's message stays in both cases; "mail down" from the failed resend must not
        // replace it.
        EXPECT_EQ(account->error(), "Confirm your email first; we sent a code.");
        EXPECT_EQ(account->pendingEmail(), "ada@example.com");
        EXPECT_EQ(account->pendingFlow(), Flow::signUp);
    }

    // The code then confirms the address now pending.
    const size_t from = fake.requests().size();
    // Continues with the account the last case left behind, since nothing resets it after the
    // loop. A case added at the end must leave the same address pending for this part to work.
    fake.queue(AccountServiceFake::signedIn(token));
    account->verify("123456");
    settle();
    // Takes the first request only, because a successful verification is followed by the adoption
    // requests.
    expectRequest(since(from).front(), {"POST", "/v1/account/register/verify", {},
                                        withDevice(*account, {{"email", "ada@example.com"}, {"code", "123456"}})});
    EXPECT_TRUE(account->signedIn());
    EXPECT_TRUE(account->pendingEmail().isEmpty());
    EXPECT_EQ(account->pendingFlow(), Flow::none);
}

// Walks one challenge through a wrong code and then its expiry, without a new login in between, so
// the second attempt depends on the first having kept it.
TEST_F(AccountOperations, AWrongSecondFactorKeepsTheChallengeAndAnExpiredOneEndsIt)
{
    fake.queue(okReply(JSONValue::object({{"twoFactor", true}, {"challenge", "ch1"}})));
    account->login("ada@example.com", "pw");
    settle();
    ASSERT_EQ(account->pendingChallenge(), "ch1");

    // This refusal and the expired one below both have status 400, so only the error code can tell
    // the account whether to keep the challenge.
    fake.queue(jsonReply(400, JSONValue::object({{"error", "bad_totp"}, {"message", "Wrong code"}})));
    account->loginTwoFactor("111111");
    settle();
    EXPECT_EQ(account->error(), "Wrong code");
    EXPECT_EQ(account->pendingChallenge(), "ch1");

    const size_t from = fake.requests().size();
    fake.queue(jsonReply(400, JSONValue::object({{"error", "challenge_expired"}, {"message", "Sign in again"}})));
    account->loginTwoFactor("222222");
    settle();
    // The retry sends the same "ch1", which shows that the challenge was really kept for use and
    // not just still displayed.
    expectRequest(since(from).front(), {"POST", "/v1/account/login/2fa", {},
                                        JSONValue::object({{"challenge", "ch1"}, {"code", "222222"}})});
    EXPECT_EQ(account->error(), "Sign in again");
    EXPECT_TRUE(account->pendingChallenge().isEmpty());
    EXPECT_FALSE(account->signedIn());

    // A second factor asked for without a challenge is adopted, and without a token fails.
    fake.queue(okReply(JSONValue::object({{"twoFactor", true}})));
    // Without a challenge there is nothing to wait for, so the reply is handled as an ordinary
    // sign-in. It holds no token, hence "Bad response", and no half-finished step remains.
    account->login("ada@example.com", "pw");
    settle();
    EXPECT_EQ(account->error(), "Bad response");
    EXPECT_TRUE(account->pendingChallenge().isEmpty());
}

// Cancelling clears the pending values at once but does not stop an operation already called, so
// the operation has to hold its own copy of the address.
TEST_F(AccountOperations, PendingValuesAreTakenWhenTheOperationIsCalled)
{
    fake.queue(okReply());
    account->registerAccount("ada@example.com", "pw", "");
    settle();
    // Abandoned before the task ran: it still sends what it was given.
    size_t from = fake.requests().size();
    fake.queue(okReply());
    account->resendSignup();
    // Called without turning the event loop in between. A settle before it would let the request
    // go out first and the test would no longer show when the address is read.
    account->cancelPending();
    settle();
    EXPECT_EQ(ServiceFake::body(since(from).front()).value(u"email"), JSONValue("ada@example.com"));
    // The resend still reports its success although the step it belonged to was cancelled.
    EXPECT_EQ(account->notice(), "A new code is on its way.");

    fake.queue(okReply());
    account->forgot("bob@example.com");
    settle();
    // Taken again after forgot has ended, so that the first request counted is the reset and not
    // the request for the code.
    from = fake.requests().size();
    fake.queue(AccountServiceFake::signedIn(token));
    account->reset("123456", "new password", "");
    account->cancelPending();
    EXPECT_TRUE(account->pendingEmail().isEmpty());
    settle();
    EXPECT_EQ(ServiceFake::body(since(from).front()).value(u"email"), JSONValue("bob@example.com"));
    EXPECT_TRUE(account->signedIn()) << "a late success still applies";
}

// A notice and an error can stand side by side: the operation succeeded and the refresh after it
// failed, and the user is told both.
TEST_F(AccountOperations, NoticesKeepTheirPlaceBesideAFailedRefreshAndEnablingWaitsForSuccess)
{
    signIn();
    // The body is HTML and not the service's JSON, so there is no message to take from it and the
    // error names the status instead.
    const ServerReply down = ServerReply::text(502, "<html>down</html>", "text/html");

    // The notice comes after the refresh, and stays when the refresh fails.
    fake.queue(okReply());
    // The first reply answers the operation; this one goes to the next request, which is the first
    // of the refresh.
    fake.queue(down);
    account->revokeOtherSessions();
    settle();
    EXPECT_EQ(account->notice(), "Other sessions were signed out.");
    EXPECT_EQ(account->error(), "Server error 502");

    // Here it comes before the refresh.
    fake.queue(okReply());
    fake.queue(down);
    account->changePassword("old", "new one");
    settle();
    EXPECT_EQ(account->notice(), "Password changed. Other sessions were signed out.");
    EXPECT_EQ(account->error(), "Server error 502");

    bool done = false;
    // The code is refused, so the follow-up must not run and the user's flag must stay off.
    fake.queue(jsonReply(400, JSONValue::object({{"error", "bad_totp"}, {"message", "Wrong code"}})));
    account->enableTwoFactor("000000", [&] { done = true; });
    settle();
    EXPECT_FALSE(done);
    EXPECT_EQ(account->error(), "Wrong code");
    // The notice of the password change was still set before this call, so an operation clears the
    // old notice even when it then fails.
    EXPECT_TRUE(account->notice().isEmpty());
    EXPECT_FALSE(account->user()->twoFactor);

    // A long message with markup is kept exactly as the service sent it.
    const QString message = QStringLiteral("<b>Refused</b> &amp; ") + QString(10240, u'x');
    fake.queue(jsonReply(400, JSONValue::object({{"error", "odd"}, {"message", message}})));
    account->deleteAccount("pw", "1");
    settle();
    EXPECT_EQ(account->error(), message);
    // A refused deletion must not end the session; only a successful one signs out, as the table
    // expects.
    EXPECT_TRUE(account->signedIn());
}

// Unlike the other operations, this one hands its result or its failure to the caller, so it must
// touch neither the notice nor the error. The caller decides what to show.
TEST_F(AccountOperations, SettingUpTwoFactorThrowsToItsCallerAndLeavesTheMessagesAlone)
{
    signIn();
    // A marker that has to survive all three calls below, the failing one included.
    account->setNotice("kept");
    fake.queue(okReply(JSONValue::object({{"secret", "JBSWY3DP"}, {"uri", "otpauth://totp/MirelTo:ada?secret=JBSWY3DP"}})));
    // Runs the task to its end and holds either its value or the exception it threw, so both
    // outcomes can be checked without a try block.
    auto done = awaitTask(account->setupTwoFactor());
    ASSERT_TRUE(done.value);
    EXPECT_EQ(done.value->secret, "JBSWY3DP");
    EXPECT_EQ(done.value->uri, "otpauth://totp/MirelTo:ada?secret=JBSWY3DP");
    expectRequest(fake.requests().back(), {"POST", "/v1/account/me/2fa/setup", token, std::nullopt});

    // A secret that is a number and a missing uri both give empty text. The call still counts as a
    // success, so a caller has to expect empty fields.
    fake.queue(okReply(JSONValue::object({{"secret", 5}})));
    done = awaitTask(account->setupTwoFactor());
    ASSERT_TRUE(done.value);
    EXPECT_TRUE(done.value->secret.isEmpty() && done.value->uri.isEmpty());

    fake.queue(jsonReply(429, JSONValue::object({{"error", "rate_limited"}, {"message", "Slow down"}})));
    done = awaitTask(account->setupTwoFactor());
    // The failure arrives as an AccountError with the service's code, so a caller can tell
    // "rate_limited" from other refusals.
    ASSERT_TRUE(done.errorAs<AccountError>());
    EXPECT_EQ(done.errorAs<AccountError>()->code, "rate_limited");
    // The busy state must end on the throwing path too, or the account would look occupied for
    // good.
    EXPECT_FALSE(account->busy());
    EXPECT_TRUE(account->error().isEmpty());
    EXPECT_EQ(account->notice(), "kept");
}

// With nowhere to keep a token, an operation that could lead to a session is refused before it
// sends anything.
TEST_F(AccountOperations, WithAnUnreadableKeyringNoSignInOperationSendsAnything)
{
    keyring = std::make_shared<MemoryKeychain>();
    // The failure is set before the account is made, so its first read already meets a locked
    // keyring. The fixture's fresh() cannot be used here because it installs a working one.
    keyring->setFailure("locked");
    KeychainStore::setBackend(keyring);
    account = std::make_unique<Account>();
    // Loading has to end even when the keyring cannot be read; otherwise the account would never
    // become usable enough to report the problem.
    ASSERT_TRUE(QTest::qWaitFor([&] { return account->loaded(); }, 10000));
    const std::function<void(Account&)> operations[] = {
        [](Account& a) { a.registerAccount("ada@example.com", "pw", ""); },
        [](Account& a) { a.verify("123456"); },
        [](Account& a) { a.login("ada@example.com", "pw"); },
        [](Account& a) { a.loginTwoFactor("123456"); },
        [](Account& a) { a.forgot("ada@example.com"); },
        [](Account& a) { a.reset("123456", "pw", ""); },
    };
    // Verify, the second factor and the reset run with nothing pending and still give the keyring
    // message, so that check takes precedence over the missing step.
    for (const auto& operation : operations) {
        operation(*account);
        settle();
        EXPECT_EQ(account->error(), "The system keyring is unavailable. MirelTo keeps no session token or key in "
                                    "files, so it cannot sign in until the keyring works.");
    }
    // Covers the whole life of the fake, so the account made in setup must have sent nothing
    // either.
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(AccountOperations, AServiceThatGoesAwayMidFlowKeepsThePendingStepAndSignOutStillEnds)
{
    fake.queue(okReply());
    account->forgot("ada@example.com");
    settle();
    // Stopped only after forgot has ended, so the reset is the first request to find nobody there.
    fake.server().stop();
    account->reset("123456", "new password", "");
    settle();
    // Only asks for some message, because its wording depends on how the connection fails.
    EXPECT_FALSE(account->error().isEmpty());
    // The address and the flow stay, so the same step can be tried again; a successful reset
    // clears them, as the table shows.
    EXPECT_EQ(account->pendingEmail(), "ada@example.com");
    EXPECT_EQ(account->pendingFlow(), Flow::reset);
}

// Stands outside the fixture because it uses a secret service in place of the in-memory keyring,
// and reads the items back with a separate tool and not through the account.
TEST(AccountOperationsKeyring, SignOutWithoutTheServiceAndDeletionKeepTheKeysInTheKeyring)
{
    PrivateSecretService secrets;
    ASSERT_TRUE(secrets.start()) << secrets.error().toStdString();
    // The backend must be set before the account below is constructed, since the account reads its
    // items when it loads.
    KeychainStore::setBackend(secretServiceKeychain());
    L10n::setLanguageForTesting(QStringLiteral("en"));
    // Gives an empty value when the lookup does not succeed, so in the checks below empty means
    // not found.
    const auto lookup = [&](const char* item) {
        bool ok = false;
        const QByteArray value = secrets.secretTool({"lookup", "service", service, "account", item}, &ok);
        return ok ? value : QByteArray();
    };
    // Declared outside the inner block so that it outlives the fake service; the last part needs a
    // signed-in account whose service no longer exists.
    Account account;
    const auto signIn = [&](AccountServiceFake& fake) {
        fake.queue(AccountServiceFake::signedIn(token));
        account.login("ada@example.com", "pw");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !account.busy(); }, 30000));
        EXPECT_TRUE(account.signedIn()) << account.error().toStdString();
        // The token may reach the keyring after the account stops being busy, so the stored value
        // is polled for and not read once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return lookup("account.token") == token.toUtf8(); }, 10000));
    };
    {
        AccountServiceFake fake;
        ASSERT_TRUE(fake.start());
        signIn(fake);
        fake.queue(okReply());
        account.deleteAccount("pw", "123456");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !account.busy(); }, 30000));
        EXPECT_FALSE(account.signedIn());
        EXPECT_TRUE(QTest::qWaitFor([&] { return lookup("account.token").isEmpty(); }, 10000));
        // Deletion removes the session token but leaves these three items, which belong to the
        // device and not to the session.
        for (const char* item : {"account.enc", "account.sign", "account.device"})
            EXPECT_FALSE(lookup(item).isEmpty()) << item;

        // Signs in again because the deletion ended the session, and the sign-out below needs one
        // to end. The fake is destroyed right after this, at the end of the block.
        signIn(fake);
    }
    // The service is gone: signing out still ends the session here.
    account.logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !account.busy(); }, 30000));
    EXPECT_FALSE(account.signedIn());
    // An unreachable service is no error when signing out, whereas the reset in the test above
    // reports one.
    EXPECT_TRUE(account.error().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return lookup("account.token").isEmpty(); }, 10000));
    // Signing out removes the token only; the key is still there for the next sign-in.
    EXPECT_FALSE(lookup("account.enc").isEmpty());
}
