/*
 * Runs the account's requests as coroutines: a method copies its arguments into a task and hands
 * it to run(), and the task awaits call() and then changes local state. Two remembered values link
 * the steps of signing in. The pending email is set by sign-up, an unconfirmed login or a
 * forgotten password and read by verify, resend and reset; the pending challenge is set by login
 * and read by the second factor. Verify, login, second factor and reset pass the service's reply
 * to adopt(), while logout and deletion end in forget().
 */
#include "account/Account.h"

#include "account/AccountJSON.h"
#include "service/EmailCheck.h"
#include "localisation/L10n.h"

#include <QUrl>

// The user's operations on the account: sign-up, sign-in with a second
// factor, password reset, sessions, devices, password, two-factor and
// deletion. Each hands its request to the transport and applies its effects
// in order; a failed request ends the action before any of them.

namespace mirelto {

using namespace AccountJSON;

namespace {

const QString post = QStringLiteral("POST");

JSONValue withLocale(JSONValue body)
{
    body.insert(QStringLiteral("locale"), L10n::lang());
    return body;
}

// Points into `reply`, which must outlive the result. Null when the member is absent or is not an
// object.
const JSONValue* userOf(const JSONValue& reply)
{
    const JSONValue* user = reply.find(u"user");
    return user && user->isObject() ? user : nullptr;
}

} // namespace

// The request that starts a flow carries the address as typed; this form is what gets remembered
// and what the later steps send.
QString Account::normalisedEmail(const QString& email)
{
    return trimSpacesAndTabs(email).toLower();
}

QString Account::pathSegment(const QString& text)
{
    QString segment = QString::fromLatin1(QUrl::toPercentEncoding(text));
    // Percent-encoding leaves dots alone, and a segment of just "." or ".." can be resolved as a
    // step in the path, so the request would reach another address. ".." becomes "%2E%2E"; a slash
    // is already encoded by now, as in "a%2Fb".
    if (segment == u"." || segment == u"..")
        segment.replace(u'.', QStringLiteral("%2E"));
    return segment;
}

void Account::registerAccount(const QString& email, const QString& password, const QString& name)
{
    run(registerTask(email, password, name));
}

// The parameters are values because the task can outlive the caller's references once it suspends;
// the other tasks do the same.
Task<void> Account::registerTask(QString email, QString password, QString name)
{
    // Comes before the request, so if the keyring check throws, nothing has been sent.
    co_await requireKeyring();
    JSONValue body = withLocale(JSONValue::object({{"email", email}, {"password", password}, {"name", name}}));
    co_await call(post, QStringLiteral("/register"), std::move(body), false);
    // Set only once the service has accepted the sign-up, so a refusal does not open the code
    // step.
    setPendingEmail(normalisedEmail(email), PendingFlow::signUp);
}

void Account::resendSignup()
{
    run(resendTask(pendingEmail_));
}

Task<void> Account::resendTask(QString email)
{
    JSONValue body = withLocale(JSONValue::object({{"email", email}}));
    co_await call(post, QStringLiteral("/register/resend"), std::move(body), false);
    setNotice(L10n::tr("A new code is on its way.", "Новый код уже в пути."));
}

void Account::verify(const QString& code)
{
    // The pending address is copied into the task here, so a later cancelPending() does not change
    // what this request sends.
    run(verifyTask(pendingEmail_, code));
}

Task<void> Account::verifyTask(QString email, QString code)
{
    co_await requireKeyring();
    JSONValue body = device();
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("code"), code);
    // The inner await yields the reply and the outer one waits for adopt() to take it in. If
    // call() throws, adopt() is never reached.
    co_await adopt(co_await call(post, QStringLiteral("/register/verify"), std::move(body), false));
}

void Account::login(const QString& email, const QString& password)
{
    run(loginTask(email, password));
}

Task<void> Account::loginTask(QString email, QString password)
{
    co_await requireKeyring();
    // A catch handler cannot contain co_await, so the refusal is kept here and the new code is
    // requested after the try block.
    std::optional<AccountError> notVerified;
    try {
        JSONValue body = device();
        body.insert(QStringLiteral("email"), email);
        body.insert(QStringLiteral("password"), password);
        const JSONValue reply = co_await call(post, QStringLiteral("/login"), std::move(body), false);
        const JSONValue* twoFactor = reply.find(u"twoFactor");
        const JSONValue* challenge = reply.find(u"challenge");
        // The sign-in pauses only when the flag is true and the challenge is a string; any other
        // reply goes to adopt().
        if (twoFactor && twoFactor->isBool() && twoFactor->toBool() && challenge && challenge->isString()) {
            setPendingChallenge(challenge->toString());
            co_return;
        }
        co_await adopt(reply);
        co_return;
    } catch (const AccountError& e) {
        // Other refusals leave unchanged, and a TransportError is not caught here at all.
        if (e.code != u"not_verified")
            throw;
        notVerified = e;
    }
    // The address is not confirmed yet: a fresh code goes out, and the
    // refusal is what the user sees whatever became of it.
    setPendingEmail(normalisedEmail(email), PendingFlow::signUp);
    JSONValue resend = withLocale(JSONValue::object({{"email", email}}));
    try {
        co_await call(post, QStringLiteral("/register/resend"), std::move(resend), false);
    } catch (...) {
    }
    throw *notVerified;
}

void Account::loginTwoFactor(const QString& code)
{
    run(secondFactorTask(pendingChallenge_, code));
}

Task<void> Account::secondFactorTask(QString challenge, QString code)
{
    co_await requireKeyring();
    JSONValue body = JSONValue::object({{"challenge", challenge}, {"code", code}});
    try {
        co_await adopt(co_await call(post, QStringLiteral("/login/2fa"), std::move(body), false));
    } catch (const AccountError& e) {
        // A wrong code keeps the challenge for the next one; an expired one
        // needs a new sign-in.
        if (e.code == u"challenge_expired")
            setPendingChallenge(QString());
        throw;
    }
}

// Purely local and immediate: it sends no request and does not go through run(). Both pending
// values are dropped, whichever flow was open.
void Account::cancelPending()
{
    setPendingEmail(QString(), PendingFlow::none);
    setPendingChallenge(QString());
    setError(QString());
}

void Account::forgot(const QString& email)
{
    run(forgotTask(email));
}

Task<void> Account::forgotTask(QString email)
{
    co_await requireKeyring();
    JSONValue body = withLocale(JSONValue::object({{"email", email}}));
    co_await call(post, QStringLiteral("/password/forgot"), std::move(body), false);
    setPendingEmail(normalisedEmail(email), PendingFlow::reset);
}

void Account::reset(const QString& code, const QString& password, const QString& totp)
{
    run(resetTask(pendingEmail_, code, password, totp));
}

Task<void> Account::resetTask(QString email, QString code, QString password, QString totp)
{
    co_await requireKeyring();
    JSONValue body = device();
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("code"), code);
    body.insert(QStringLiteral("password"), password);
    // Left out when empty, so the service can tell a missing second factor from a wrong one.
    if (!totp.isEmpty())
        body.insert(QStringLiteral("totp"), totp);
    co_await adopt(co_await call(post, QStringLiteral("/password/reset"), std::move(body), false));
}

void Account::logout()
{
    run(logoutTask());
}

Task<void> Account::logoutTask()
{
    // An unreachable service must not keep the user signed in here.
    try {
        co_await call(post, QStringLiteral("/me/logout"), std::nullopt, true);
    } catch (...) {
    }
    // Reached on success and failure alike, unlike the same call in deleteTask().
    forget();
}

void Account::revokeSession(const QString& id)
{
    run(revokeTask(QStringLiteral("DELETE"), QStringLiteral("/me/sessions/") + pathSegment(id), QString()));
}

void Account::revokeOtherSessions()
{
    run(revokeTask(post, QStringLiteral("/me/sessions/revoke-others"),
                   L10n::tr("Other sessions were signed out.", "Другие сеансы завершены.")));
}

void Account::revokeDevice(qint64 keyId)
{
    // The id is an integer, so its digits need no pathSegment().
    run(revokeTask(QStringLiteral("DELETE"), QStringLiteral("/me/keys/") + QString::number(keyId), QString()));
}

// Refreshes after the request so that the local state follows the revocation. An empty notice
// means that none is set, as for a single session or device; a throw from either await also skips
// it.
Task<void> Account::revokeTask(QString method, QString path, QString notice)
{
    co_await call(method, path, std::nullopt, true);
    co_await refresh();
    if (!notice.isEmpty())
        setNotice(notice);
}

void Account::changePassword(const QString& current, const QString& newPassword)
{
    run(changePasswordTask(current, newPassword));
}

Task<void> Account::changePasswordTask(QString current, QString newPassword)
{
    JSONValue body = withLocale(JSONValue::object({{"current", current}, {"password", newPassword}}));
    co_await call(post, QStringLiteral("/me/password"), std::move(body), true);
    // Set before the refresh, so a refresh that throws does not hold back the news that the
    // password has changed.
    setNotice(L10n::tr("Password changed. Other sessions were signed out.",
                       "Пароль изменён. Другие сеансы завершены."));
    co_await refresh();
}

// Returned to the caller instead of going through run(), so the caller awaits the result and
// receives the exceptions. A member missing from the reply becomes an empty string.
Task<Account::TwoFactorSetup> Account::setupTwoFactor()
{
    const JSONValue reply = co_await call(post, QStringLiteral("/me/2fa/setup"), std::nullopt, true);
    co_return TwoFactorSetup{textOf(reply, u"secret"), textOf(reply, u"uri")};
}

void Account::enableTwoFactor(const QString& code, std::function<void()> done)
{
    run(twoFactorTask(QStringLiteral("/me/2fa/enable"), JSONValue::object({{"code", code}}),
                      L10n::tr("Two-factor authentication is on.", "Двухфакторная аутентификация включена."),
                      std::move(done)));
}

void Account::disableTwoFactor(const QString& password, const QString& code)
{
    run(twoFactorTask(QStringLiteral("/me/2fa/disable"), JSONValue::object({{"password", password}, {"code", code}}),
                      L10n::tr("Two-factor authentication is off.", "Двухфакторная аутентификация выключена."), {}));
}

// Shared by switching on and switching off. `done` may be empty; it is called last, when the user
// and the notice are already in place, and not at all if the request throws.
Task<void> Account::twoFactorTask(QString path, JSONValue body, QString notice, std::function<void()> done)
{
    const JSONValue reply = co_await call(post, path, std::move(body), true);
    apply(userOf(reply));
    setNotice(notice);
    if (done)
        done();
}

void Account::deleteAccount(const QString& password, const QString& code)
{
    run(deleteTask(password, code));
}

Task<void> Account::deleteTask(QString password, QString code)
{
    JSONValue body = JSONValue::object({{"password", password}, {"code", code}});
    co_await call(post, QStringLiteral("/me/delete"), std::move(body), true);
    // Only after the service has agreed: a refusal throws above and leaves the local account as it
    // was.
    forget();
}

} // namespace mirelto
