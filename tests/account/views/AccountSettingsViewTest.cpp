// The account settings page offscreen over an account on the scripted
// service: both faces, two-factor set-up through a QR code that zbarimg reads
// back, the password block, sessions, devices and deletion.

#include "account/Account.h"
#include "account/KeyFingerprint.h"
#include "account/views/AccountAuthForm.h"
#include "account/views/AccountMessages.h"
#include "account/views/AccountSettingsView.h"
#include "account/views/CodeField.h"
#include "account/views/NewPasswordFields.h"
#include "account/views/QRCodeView.h"
#include "platform/Defaults.h"
#include "platform/KeychainStore.h"
#include "AccountViewTest.h"
#include "support/AccountService.h"
#include "support/AwaitTask.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/views/Box.h"
#include "ui/views/GlassField.h"
#include "ui/views/LinkButton.h"
#include "ui/views/Row.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "ui/views/ViewFixture.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>
#include <QToolButton>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// The page takes this fixed moment as its clock, and session() counts back from it, so texts such
// as "5 minutes ago" come out the same on any day.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1766100000, QTimeZone::utc());
// The service's set-up reply carries this address and zbarimg must read exactly the same text
// back, so the escaped @ (%40) has to go through the QR code unchanged.
const QString uri = QStringLiteral("otpauth://totp/MirelTo:ada%40example.com?secret=JBFHX9CSUMMI2IFV&issuer=MirelTo");

// JSON numbers are doubles here. A millisecond count of today's size, about 1.8 trillion, is far
// below 2^53, so the conversion loses nothing.
double ms(const QDateTime& t)
{
    return double(t.toMSecsSinceEpoch());
}

// One entry of the service's session list, last used secondsAgo before the fixed clock. With 300
// it gets 1766099700000 ms, which the page words as 5 minutes ago.
JSONValue session(const char* id, const char* device, qint64 secondsAgo, bool current = false)
{
    return JSONValue::object({{"id", id}, {"device", device}, {"platform", "linux"},
                              {"lastUsedAt", ms(now.addSecs(-secondsAgo))}, {"current", current}});
}

// Puts a shown settings page on top of the base fixture's signed-out account, so each test starts
// at the sign-in form. Tests script replies on the fake, act on the page or the account, then call
// settle() before they look at results that depend on a reply.
class AccountPage : public AccountViewTest {
public:
    void SetUp() override
    {
        // The base goes first, because it makes the account that the page's constructor is handed.
        AccountViewTest::SetUp();
        view = std::make_unique<AccountSettingsView>(*account);
        // Clock and locale are fixed before the page is shown, so no text depends on the machine's
        // time or language.
        view->setNow([] { return now; });
        view->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        view->resize(620, 900);
        view->show();
        settle();
    }
    void TearDown() override
    {
        // The page is built on the account, so it must be gone before the base destroys the
        // account: the reverse of SetUp().
        view.reset();
        AccountViewTest::TearDown();
    }

    // The rows of a list box, in order.
    static std::vector<Row*> rows(mirelto::Box* box)
    {
        std::vector<Row*> out;
        // Layout items that are not rows, spacers included, fail the cast and are left out. The
        // box keeps ownership of the rows, so callers must fetch them again after anything that
        // may rebuild the list.
        for (int i = 0; i < box->content()->count(); ++i)
            if (auto* row = qobject_cast<Row*>(box->content()->itemAt(i)->widget()))
                out.push_back(row);
        return out;
    }
    // Runs a refresh to its end, then turns the event loop once so that queued updates reach the
    // page. It does not check for success, so a test can use it for a refresh that fails.
    void awaitRefresh()
    {
        awaitTask(account->refresh());
        QTest::qWait(1);
    }
    // A row without a hint gives an empty string, so a wrong row fails the comparison and does not
    // crash the test.
    static QString hint(Row* row) { return row->hintLabel() ? row->hintLabel()->text() : QString(); }

    std::unique_ptr<AccountSettingsView> view;
};

} // namespace

TEST_F(AccountPage, SigningInTurnsThePageAndItsRowsShowThisComputer)
{
    EXPECT_EQ(view->title()->text(), u"MirelTo account");
    EXPECT_TRUE(view->authForm()->isVisible());
    EXPECT_FALSE(view->signedInPart()->isVisible());

    // One generated public key is used for both encKey and signKey, which is why the expected
    // fingerprint below is keyFingerprint(otherEnc, otherEnc).
    const QString otherEnc = QString::fromLatin1(Crypto::X25519PrivateKey::generate()->publicKey().toBase64());
    // The name mixes HTML tags with Hebrew letters: the row has to show the tags as typed, not as
    // bold text.
    fake.addKey(JSONValue::object({{"id", 99}, {"deviceId", "other"}, {"name", "<b>Laptop</b> \u05e9\u05dc\u05d5\u05dd"},
                                   {"encKey", otherEnc}, {"signKey", otherEnc}}));
    // Signing in from the tab's own form.
    fake.queue(AccountServiceFake::signedIn());
    view->authForm()->emailField()->setText("ada@example.com");
    view->authForm()->passwordField()->setText("pw");
    view->authForm()->signInButton()->click();
    // The click only starts the login. The page is looked at once the account is no longer busy.
    settle();
    ASSERT_TRUE(account->signedIn());
    EXPECT_TRUE(view->signedInPart()->isVisible());
    EXPECT_FALSE(view->authForm()->isVisible());
    EXPECT_EQ(view->title()->text(), u"ada@example.com");

    // This computer's fingerprint is the hint of its own device row.
    const std::vector<Row*> devices = rows(view->devicesBox());
    // Key 99, added before signing in, comes first, and this computer's own key second.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->titleLabel()->text(), u"<b>Laptop</b> \u05e9\u05dc\u05d5\u05dd");
    EXPECT_EQ(devices[0]->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(hint(devices[0]), keyFingerprint(otherEnc, otherEnc));
    EXPECT_TRUE(devices[1]->titleLabel()->text().endsWith(u" · this computer"));
    // A row's content is its removal button. This computer's row has none, so it cannot be removed
    // from its own list.
    EXPECT_FALSE(devices[1]->content());
    EXPECT_EQ(view->fingerprint()->text(), hint(devices[1]));
    EXPECT_EQ(view->fingerprint()->text(), keyFingerprint(account->encPublicKey(), account->signPublicKey()));
    EXPECT_TRUE(view->fingerprint()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_LE(view->fingerprint()->width(), 200);
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        // Lets the event loop run, so the new theme is in place before the picture is taken.
        QTest::qWait(20);
        screenshot(*view, QStringLiteral("account-page-%1").arg(QString::fromLatin1(theme)));
    }

    qobject_cast<QAbstractButton*>(devices[0]->content())->click();
    settle();
    EXPECT_EQ(count("DELETE", "/v1/account/me/keys/99"), 1u);

    view->openSharesButton()->click();
    EXPECT_TRUE(account->showShares());

    view->signOutButton()->click();
    settle();
    EXPECT_FALSE(account->signedIn());
    EXPECT_TRUE(view->authForm()->isVisible());
    EXPECT_EQ(view->title()->text(), u"MirelTo account");
}

TEST_F(AccountPage, SessionsReadInTheSystemLocaleAndOnlyOthersCanBeSignedOut)
{
    // 300 seconds are the 5 minutes expected below. A day and one minute falls on the day before,
    // so it reads as yesterday. The empty device name has to show as a dash.
    fake.setSessions(JSONValue::array({session("s1", "Desk", 300, true), session("s2", "", 86400 + 60)}));
    signIn();
    std::vector<Row*> list = rows(view->sessionsBox());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->titleLabel()->text(), u"Desk · this computer");
    EXPECT_EQ(hint(list[0]), u"Active 5 minutes ago");
    EXPECT_FALSE(list[0]->content());
    EXPECT_EQ(list[1]->titleLabel()->text(), u"—");
    EXPECT_EQ(hint(list[1]), u"Active yesterday");
    EXPECT_TRUE(view->revokeOthersButton()->isVisible());

    // The interface language stays; the dates follow the locale.
    view->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    // The rows are fetched again, since a change of locale may replace them.
    list = rows(view->sessionsBox());
    EXPECT_EQ(hint(list[0]), u"Active 5 минут назад");
    EXPECT_EQ(hint(list[1]), u"Active вчера");

    // The button belongs to the second session, so its id s2 must end the path of the DELETE
    // request.
    qobject_cast<QAbstractButton*>(list[1]->content())->click();
    settle();
    EXPECT_EQ(count("DELETE", "/v1/account/me/sessions/s2"), 1u);
    view->revokeOthersButton()->click();
    settle();
    EXPECT_EQ(count("POST", "/v1/account/me/sessions/revoke-others"), 1u);

    // One session: no way to sign the others out.
    fake.setSessions(JSONValue::array({session("s1", "Desk", 300, true)}));
    awaitRefresh();
    EXPECT_FALSE(view->revokeOthersButton()->isVisible());

    // A refresh that fails shows its error and keeps the lists.
    fake.queue(jsonReply(500, JSONValue::object({{"error", "x"}, {"message", "Service down"}})));
    awaitRefresh();
    EXPECT_EQ(view->messages()->errorLabel()->text(), u"Service down");
    // Still the one session from the refresh before: the failed one did not empty the list.
    EXPECT_EQ(rows(view->sessionsBox()).size(), 1u);
}

TEST_F(AccountPage, TwoFactorGoesOnThroughTheQRCodeAndOffAgain)
{
    signIn();
    EXPECT_TRUE(view->twoFactorStatus()->text().startsWith(u"Off."));
    EXPECT_TRUE(view->turnOnButton()->isVisible());
    EXPECT_FALSE(view->setupRow()->isVisible());

    // A double press sends one request.
    fake.hold();
    // While the fake holds its replies, the first request is still open when the second press
    // comes. The reply is queued and released only afterwards, so a second request would show up
    // in the count.
    view->turnOnButton()->click();
    view->turnOnButton()->click();
    fake.queue(okReply(JSONValue::object({{"secret", "JBFHX9CSUMMI2IFV"}, {"uri", uri}})));
    fake.release();
    // The wait is for setup() itself, as that value is what makes the QR code and the secret
    // appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->setup().has_value(); }, 30000));
    EXPECT_EQ(count("POST", "/v1/account/me/2fa/setup"), 1u);
    QApplication::processEvents();
    EXPECT_FALSE(view->turnOnButton()->isVisible());
    EXPECT_TRUE(view->qrCode()->isVisible());
    EXPECT_EQ(view->secretLabel()->text(), u"JBFHX9CSUMMI2IFV");
    // A width that divides evenly means each module of the code covers whole image pixels, with no
    // blurred edges.
    EXPECT_EQ(view->qrCode()->image().width() % QRCodeView::modulePixels, 0);
    // The widget is half as wide as its image, plus 16: an image of 400 pixels gives a widget of
    // 216.
    EXPECT_EQ(view->qrCode()->width(), view->qrCode()->image().width() / 2 + 16);

    // zbarimg reads the address back from a picture of the page.
    QTemporaryDir dir;
    const QString png = dir.filePath("page.png");
    QApplication::processEvents();
    ASSERT_TRUE(view->grab().save(png));
    // With --raw zbarimg prints the bare data without the symbol type in front, and trimmed()
    // below takes off the line end.
    const ProcessResult read = run("/usr/bin/zbarimg", {"--raw", "-q", png}, 30000);
    EXPECT_EQ(QString::fromUtf8(read.out).trimmed(), uri) << read.err.constData();
    screenshot(*view, "account-two-factor-setup");

    // Five digits leave the button off and the sixth turns it on.
    view->setupCode()->setText("12345");
    EXPECT_FALSE(view->confirmButton()->isEnabled());
    view->setupCode()->setText("123456");
    EXPECT_TRUE(view->confirmButton()->isEnabled());
    // The fake's stored user and the queued reply both say two-factor is on, so the page ends up
    // the same whichever of them it reads last.
    fake.setUser(AccountServiceFake::user("ada@example.com", true));
    fake.queue(okReply(JSONValue::object({{"user", AccountServiceFake::user("ada@example.com", true)}})));
    // Return in the code field has to confirm just as the button would.
    QTest::keyClick(view->setupCode(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(view->setup());
    EXPECT_FALSE(view->setupRow()->isVisible());
    EXPECT_TRUE(view->setupCode()->text().isEmpty());
    EXPECT_TRUE(view->twoFactorStatus()->text().startsWith(u"On."));
    EXPECT_TRUE(view->turnOffToggle()->isVisible());
    EXPECT_EQ(view->messages()->noticeLabel()->text(), u"Two-factor authentication is on.");

    view->turnOffToggle()->click();
    ASSERT_TRUE(view->disableRow()->isVisible());
    // The password alone is not enough: turning off needs the code as well.
    view->disablePassword()->setText("pw");
    EXPECT_FALSE(view->turnOffButton()->isEnabled());
    view->disableCode()->setText("654321");
    ASSERT_TRUE(view->turnOffButton()->isEnabled());
    fake.setUser(AccountServiceFake::user("ada@example.com", false));
    fake.queue(okReply(JSONValue::object({{"user", AccountServiceFake::user("ada@example.com", false)}})));
    view->turnOffButton()->click();
    // Checked before settle(), so the field has to be emptied by the click itself and not when the
    // reply arrives.
    EXPECT_TRUE(view->disablePassword()->text().isEmpty()) << "cleared at once";
    EXPECT_FALSE(view->disableRow()->isVisible());
    settle();
    EXPECT_TRUE(view->turnOnButton()->isVisible());

    // Cancel asks nothing of the service.
    fake.queue(okReply(JSONValue::object({{"secret", "S"}, {"uri", uri}})));
    view->turnOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->setup().has_value(); }, 30000));
    view->setupCode()->setText("111");
    // Taken just before cancelling; an equal count afterwards shows that no request was sent.
    const size_t before = fake.requests().size();
    view->cancelSetupButton()->click();
    EXPECT_FALSE(view->setupRow()->isVisible());
    EXPECT_TRUE(view->setupCode()->text().isEmpty());
    EXPECT_EQ(fake.requests().size(), before);
}

TEST_F(AccountPage, SetupRepliesThatGiveNoCodeStillLeaveAManualSetup)
{
    signIn();
    // Too long for any QR code.
    fake.queue(okReply(JSONValue::object({{"secret", "LONGSECRET"}, {"uri", uri + QString(4000, u'x')}})));
    // The largest QR code holds 2,953 bytes, and this address has 4,000 letters added, so no image
    // can be made. The set-up must still begin, with the secret to type in by hand.
    view->turnOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->setup().has_value(); }, 30000));
    EXPECT_TRUE(view->qrCode()->image().isNull());
    EXPECT_FALSE(view->qrCode()->isVisible());
    EXPECT_EQ(view->secretLabel()->text(), u"LONGSECRET");
    EXPECT_TRUE(view->setupCode()->isVisible());
    // Drops the set-up before the next case; otherwise the next wait for setup() would be met at
    // once by the old value.
    view->cancelSetup();

    // No secret or address at all.
    fake.queue(okReply());
    view->turnOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->setup().has_value(); }, 30000));
    EXPECT_FALSE(view->qrCode()->isVisible());
    EXPECT_TRUE(view->setupCode()->isVisible());
    view->cancelSetup();

    // A refusal lands in the account's error line.
    fake.queue(jsonReply(400, JSONValue::object({{"error", "x"}, {"message", "Already on"}})));
    view->turnOn();
    // A refused set-up never gives setup() a value, so the wait is for the attempt to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->settingUp(); }, 30000));
    EXPECT_FALSE(view->setup());
    EXPECT_EQ(account->error(), u"Already on");
}

TEST_F(AccountPage, PasswordBlockKeepsWhatWasTypedUntilItChanges)
{
    signIn();
    EXPECT_FALSE(view->passwordOpen());
    view->passwordToggle()->click();
    EXPECT_EQ(view->passwordToggle()->text(), u"Cancel");
    view->currentPassword()->setText("old pw");
    view->newPassword()->setPassword("ada-correct-horse-battery");
    view->newPassword()->setConfirm("ada-correct-horse-battery");
    // Closing the block only hides the fields, and the next press must bring back what was typed.
    view->passwordToggle()->click();
    EXPECT_FALSE(view->currentPassword()->isVisible());
    view->passwordToggle()->click();
    EXPECT_EQ(view->currentPassword()->text(), u"old pw");
    EXPECT_EQ(view->newPassword()->password(), u"ada-correct-horse-battery");

    // The address's local part is a personal word, so it weakens a password.
    view->newPassword()->setPassword("adaadaada1");
    view->newPassword()->setConfirm("adaadaada1");
    // The two new passwords match and the current one is still filled in, so only the weak
    // password keeps the button off.
    EXPECT_FALSE(view->changePasswordButton()->isEnabled());
    view->newPassword()->setPassword("Vq7!mZr2#pLx9$wD");
    view->newPassword()->setConfirm("Vq7!mZr2#pLx9$wD");
    ASSERT_TRUE(view->changePasswordButton()->isEnabled());
    view->changePasswordButton()->click();
    // The fields are emptied and the block closed by the click, before the service has answered.
    EXPECT_TRUE(view->currentPassword()->text().isEmpty());
    EXPECT_TRUE(view->newPassword()->password().isEmpty());
    EXPECT_FALSE(view->passwordOpen());
    settle();
    EXPECT_EQ(count("POST", "/v1/account/me/password"), 1u);
}

TEST_F(AccountPage, DeletionAsksForACodeOnlyWithTwoFactorOn)
{
    for (const bool twoFactor : {false, true}) {
        SCOPED_TRACE(twoFactor);
        // Each round signs in again, because the deletion at the end of the round before signed
        // the account out.
        signIn(twoFactor);
        EXPECT_FALSE(view->deletePart()->isVisible());
        view->deleteDisclosure()->click();
        ASSERT_TRUE(view->deletePart()->isVisible());
        EXPECT_EQ(view->deleteCode()->isVisible(), twoFactor);
        view->deletePassword()->setText("pw");
        // Without two-factor the password is enough. With it, the button waits for the code too.
        EXPECT_EQ(view->deleteButton()->isEnabled(), !twoFactor);
        if (twoFactor) {
            view->deleteCode()->setText("123456");
            EXPECT_TRUE(view->deleteButton()->isEnabled());
        }
        view->deleteButton()->click();
        settle();
        EXPECT_FALSE(account->signedIn());
        EXPECT_EQ(view->deletePassword()->text(), u"pw") << "the page never clears these";
        // The section stays open and the password stays in it after the deletion, so the test
        // closes and clears it by hand for the next round, which expects a closed section.
        view->deleteDisclosure()->click();
        view->deletePassword()->clear();
    }
    EXPECT_EQ(count("POST", "/v1/account/me/delete"), 2u);
}

TEST_F(AccountPage, WhileBusyExactlyTheConfirmingButtonsWait)
{
    JSONArray sessions;
    // Session i was last used i minutes ago, and s0 is this computer's, the one row without a
    // button.
    for (int i = 0; i < 500; ++i)
        sessions.push_back(session(QStringLiteral("s%1").arg(i).toLatin1().constData(), "Box", i * 60, i == 0));
    // Sessions and keys go into the fake before signIn(), so that the lists are full when the page
    // is first checked.
    fake.setSessions(JSONValue(std::move(sessions)));
    for (int i = 0; i < 500; ++i)
        fake.addKey(JSONValue::object({{"id", 1000 + i}, {"deviceId", QStringLiteral("d%1").arg(i)},
                                       {"name", QString(2000, u'n')}, {"encKey", "AAAA"}, {"signKey", "AAAA"}}));
    signIn(true);
    ASSERT_EQ(rows(view->sessionsBox()).size(), 500u);
    // The 500 added keys and this computer's own.
    ASSERT_EQ(rows(view->devicesBox()).size(), 501u);
    EXPECT_LT(rows(view->devicesBox())[0]->titleLabel()->text().size(), 200) << "one line, cut";

    // Opens and fills in each form, so that its button would be on if the account were idle.
    // Whatever is off below is off because of the running action alone.
    view->toggleDisable();
    view->togglePassword();
    view->deleteDisclosure()->click();
    view->disablePassword()->setText("pw");
    view->disableCode()->setText("123456");
    view->deletePassword()->setText("pw");
    view->deleteCode()->setText("123456");
    view->currentPassword()->setText("old");
    view->newPassword()->setPassword("Vq7!mZr2#pLx9$wD");
    view->newPassword()->setConfirm("Vq7!mZr2#pLx9$wD");
    // Held replies keep the next action running, so the account stays busy through all the checks.
    fake.hold();
    account->revokeOtherSessions();
    ASSERT_TRUE(account->busy());
    EXPECT_FALSE(view->signOutButton()->isEnabled());
    EXPECT_FALSE(view->turnOffButton()->isEnabled());
    EXPECT_FALSE(view->changePasswordButton()->isEnabled());
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    // From here on come the controls that must stay usable while busy: those that open something,
    // and those that end a session or remove a device.
    EXPECT_TRUE(view->openSharesButton()->isEnabled());
    EXPECT_TRUE(view->revokeOthersButton()->isEnabled());
    EXPECT_TRUE(view->turnOffToggle()->isEnabled());
    EXPECT_TRUE(view->passwordToggle()->isEnabled());
    // Row 1, because row 0 is the current session and has no content to ask.
    EXPECT_TRUE(rows(view->sessionsBox())[1]->content()->isEnabled());
    EXPECT_TRUE(rows(view->devicesBox())[0]->content()->isEnabled());
    fake.release();
    settle();
    // Once idle, the button comes back by itself, as the password and code are still filled in.
    EXPECT_TRUE(view->deleteButton()->isEnabled());
}
