// The sign-in form driven through its flows against the scripted account
// service, with the code field, the new-password fields and the message
// lines it is made of.

#include "account/Account.h"
#include "service/PasswordStrength.h"
#include "account/views/AccountAuthForm.h"
#include "account/views/AccountMessages.h"
#include "account/views/CodeField.h"
#include "account/views/NewPasswordFields.h"
#include "account/views/PasswordStrengthBar.h"
#include "platform/Defaults.h"
#include "platform/KeychainStore.h"
#include "support/AccountService.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "ui/views/GlassField.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ViewFixture.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Drives the sign-in form and its parts as a user would, by typing, clicking and pressing Return,
// and checks both what is shown and what was sent. The AuthForm fixture joins a scripted service,
// an Account and a form: a test queues a reply, triggers an action, lets settle wait until the
// account is idle, then looks at the step and the recorded request. The reach helpers take the
// form to a later step for tests that start there. The code field, the password fields and the
// strength bar are also tested alone, without an account.
const QString strong = QStringLiteral("k7#Qm2$vR9!xP4@z");

// Each test gets a new service, account and form. Requests are recorded from index 0 in order of
// arrival, and the tests refer to them by that index.
class AuthForm : public ViewTest {
public:
    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_TRUE(fake.start()) << fake.server().error().toStdString();
        // A keychain held in memory and a removed "account.user" are in place before the Account
        // is made, so it does not start from what an earlier run stored.
        KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
        Defaults::standard().remove("account.user");
        account = std::make_unique<Account>();
        // qWaitFor keeps the event loop running while it waits and gives false after 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return account->loaded(); }, 10000));
        form = std::make_unique<AccountAuthForm>(*account);
        form->resize(460, 420);
        form->show();
    }
    void TearDown() override
    {
        // The form was built on *account, so it must be gone before the account is destroyed.
        form.reset();
        account.reset();
        ViewTest::TearDown();
    }

    // Waits up to 30 seconds for the running action to end. A failed ASSERT here leaves only this
    // helper, not the test that called it, so the checks after the call still run.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !account->busy(); }, 30000)) << "the action ends";
    }
    static void type(QLineEdit* field, const QString& text)
    {
        // insert adds at the cursor, so the old text has to go first.
        field->clear();
        field->insert(text);
    }
    static void enter(QWidget* field) { QTest::keyClick(field, Qt::Key_Return); }
    // The body of the request at `index`.
    JSONValue bodyOf(size_t index) const { return ServiceFake::body(fake.requests().at(index)); }
    QByteArray targetOf(size_t index) const { return fake.requests().at(index).target; }
    // A text the request at `index` sent under `key`.
    QString sent(size_t index, QStringView key) const
    {
        // A missing key is reported as "(absent)", which makes a comparison fail with a readable
        // value instead of following a null pointer.
        const JSONValue body = bodyOf(index);
        const JSONValue* value = body.find(key);
        return value ? value->toString() : QStringLiteral("(absent)");
    }

    // A second factor asked for by the sign-in of a typed address.
    void reachTwoFactor()
    {
        type(form->emailField(), "ada@example.com");
        type(form->passwordField(), "pw");
        // The reply is queued before the click so that it is ready when the request arrives. Its
        // challenge is what the second step has to send back.
        fake.queue(okReply(JSONValue::object({{"twoFactor", true}, {"challenge", "ch1"}})));
        form->signInButton()->click();
        settle();
        ASSERT_EQ(form->step(), AccountAuthForm::Step::twoFactor) << account->error().toStdString();
    }
    // Registers with the same strong password in both fields, because the create button stays off
    // without an acceptable one. An ok reply with no further data is enough to reach the code
    // step.
    void reachVerify()
    {
        form->setMode(AccountAuthForm::Mode::signUp);
        type(form->emailField(), "ada@example.com");
        type(form->signUpPasswords()->passwordField(), strong);
        type(form->signUpPasswords()->confirmField(), strong);
        fake.queue(okReply());
        form->createButton()->click();
        settle();
        ASSERT_EQ(form->step(), AccountAuthForm::Step::verify) << account->error().toStdString();
    }
    void reachReset()
    {
        form->setMode(AccountAuthForm::Mode::reset);
        // The capitals let a test tell the address as typed from the lower-case one used after
        // this step.
        type(form->emailField(), "Ada@Example.com");
        fake.queue(okReply());
        form->sendCodeButton()->click();
        settle();
        ASSERT_EQ(form->step(), AccountAuthForm::Step::reset) << account->error().toStdString();
    }

    // Members are destroyed in reverse order, so the form goes before the account and the account
    // before the service, even if TearDown did not reset them.
    AccountServiceFake fake;
    std::unique_ptr<Account> account;
    std::unique_ptr<AccountAuthForm> form;
};

TEST_F(AuthForm, ModeFormGatesItsButtonsOnTheAddressAndKeepsTypedTextAcrossModes)
{
    // 290 letters and the 12 characters of "@example.com" make 302, so this address is at fault
    // only through its length.
    const QString tooLong = QString(290, u'a') + QStringLiteral("@example.com");
    // An empty address gives no warning, yet blanks alone do. Tabs and spaces around a good
    // address are tolerated.
    const struct {
        QString email;
        bool warning;
    } cases[] = {
        {"", false}, {"   ", true}, {" \tada@example.com\t", false}, {"ada@example", true}, {tooLong, true},
    };
    for (const auto& c : cases) {
        type(form->emailField(), c.email);
        type(form->passwordField(), "pw");
        EXPECT_EQ(form->emailWarning()->isVisible(), c.warning) << c.email.toStdString();
        // The empty address has no warning but still must not enable the buttons, hence the second
        // condition. For "ada@example" the warning alone turns them off.
        EXPECT_EQ(form->signInButton()->isEnabled(), !c.warning && !c.email.isEmpty()) << c.email.toStdString();
        EXPECT_EQ(form->sendCodeButton()->isEnabled(), !c.warning && !c.email.isEmpty()) << c.email.toStdString();
        EXPECT_FALSE(form->createButton()->isEnabled()) << "no new password yet";
    }

    // A valid address with an empty password: neither the button nor Return signs in.
    type(form->emailField(), "ada@example.com");
    form->passwordField()->clear();
    EXPECT_FALSE(form->signInButton()->isEnabled());
    enter(form->passwordField());
    // A request that must not be sent cannot be waited for, so this allows 50 ms for a wrong one
    // to turn up.
    QTest::qWait(50);
    EXPECT_TRUE(fake.requests().empty());

    // Switching modes clears only the account's lines.
    type(form->passwordField(), "secret words");
    account->setError("Wrong password");
    account->setNotice("Something");
    form->modePicker()->setSelection(QStringLiteral("register"));
    EXPECT_EQ(form->mode(), AccountAuthForm::Mode::signUp);
    EXPECT_TRUE(account->error().isEmpty());
    EXPECT_TRUE(account->notice().isEmpty());
    // The text typed as the sign-in password shows up in the sign-up fields and is still there on
    // the way back: the modes share it.
    EXPECT_EQ(form->signUpPasswords()->password(), "secret words");
    form->modePicker()->setSelection(QStringLiteral("signIn"));
    EXPECT_EQ(form->emailField()->text(), "ada@example.com");
    EXPECT_EQ(form->passwordField()->text(), "secret words");
    // With both account lines cleared by the switch there is nothing left to show.
    EXPECT_FALSE(form->messages()->isVisible());

    // The picker's text for signUp is "register". Text that names no mode, such as "signup", gives
    // nullopt rather than a default.
    EXPECT_EQ(AccountAuthForm::rawValue(AccountAuthForm::Mode::signUp), "register");
    EXPECT_EQ(AccountAuthForm::mode("register"), AccountAuthForm::Mode::signUp);
    EXPECT_EQ(AccountAuthForm::mode("signup"), std::nullopt);
}

TEST_F(AuthForm, SignInThenSecondFactor)
{
    type(form->emailField(), "  ada@example.com");
    type(form->passwordField(), "pw");
    // Holding the reply keeps the sign-in running, so the busy state can be looked at before
    // release lets it finish.
    fake.hold();
    fake.queue(okReply(JSONValue::object({{"twoFactor", true}, {"challenge", "ch1"}})));
    enter(form->passwordField());
    // Once the request has arrived the action has surely begun, and the checks below do not race
    // with it.
    ASSERT_TRUE(fake.waitForRequests(1));
    EXPECT_TRUE(form->spinning());
    EXPECT_FALSE(form->signInButton()->isEnabled());
    // Return while the sign-in runs does not start another.
    enter(form->passwordField());
    form->signInButton()->click();
    fake.release();
    settle();
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(targetOf(0), "/v1/account/login");
    // The address goes out with its leading blanks; the form does not trim it before sending.
    EXPECT_EQ(sent(0, u"email"), "  ada@example.com");
    EXPECT_EQ(sent(0, u"password"), "pw");
    EXPECT_EQ(form->step(), AccountAuthForm::Step::twoFactor);
    EXPECT_FALSE(form->spinning());
    // Without a focused window, as on a screenless platform, no widget can have focus, so that
    // case is let through.
    EXPECT_TRUE(form->twoFactorCode()->hasFocus() || !QGuiApplication::focusWindow());

    // Five digits neither enable the button nor submit.
    CodeField* code = form->twoFactorCode();
    // The blanks are dropped and five digits remain, one short of a full code.
    code->insert("1 2 3 4 5");
    EXPECT_EQ(form->totp(), "12345");
    EXPECT_FALSE(form->twoFactorButton()->isEnabled());
    enter(code);
    QTest::qWait(50);
    EXPECT_EQ(fake.requests().size(), 1u);

    // A wrong code stays on the step with the red line, and the challenge is kept.
    code->insert("67");
    EXPECT_EQ(form->totp(), "123456");
    // The markup in the message has to arrive in account->error() unchanged.
    fake.queue(jsonReply(400, JSONValue::object({{"error", "bad_totp"}, {"message", "Wrong <b>code</b>"}})));
    enter(code);
    settle();
    EXPECT_EQ(form->step(), AccountAuthForm::Step::twoFactor);
    EXPECT_TRUE(form->messages()->isVisible());
    EXPECT_EQ(account->error(), "Wrong <b>code</b>");

    fake.queue(AccountServiceFake::signedIn());
    // This time the button submits instead of Return, with the code left in the field after the
    // refusal.
    form->twoFactorButton()->click();
    settle();
    EXPECT_TRUE(account->signedIn()) << account->error().toStdString();
    // Index 2, because the sign-in was request 0 and the refused code request 1.
    EXPECT_EQ(targetOf(2), "/v1/account/login/2fa");
    EXPECT_EQ(sent(2, u"challenge"), "ch1");
    EXPECT_EQ(sent(2, u"code"), "123456");
    EXPECT_EQ(form->step(), AccountAuthForm::Step::modeForm);
}

TEST_F(AuthForm, SignUpWithAGeneratedPasswordThenConfirm)
{
    form->setMode(AccountAuthForm::Mode::signUp);
    type(form->emailField(), "ada@example.com");
    type(form->nameField(), "Ada Lovelace");
    NewPasswordFields* fields = form->signUpPasswords();
    fields->generateButton()->click();

    // Generating also copies the password, so the clipboard gives the test the value to compare
    // the fields with.
    const QString generated = QGuiApplication::clipboard()->text();
    ASSERT_EQ(generated.size(), 20);
    EXPECT_EQ(form->password(), generated);
    // The repeat equals the password although its field is hidden and nothing was typed into it.
    EXPECT_EQ(form->confirm(), generated);
    EXPECT_EQ(PasswordStrength::evaluate(generated).problems, QStringList());
    const auto has = [&](auto test) { return std::any_of(generated.begin(), generated.end(), test); };
    EXPECT_TRUE(has([](QChar c) { return c.isLower(); }));
    EXPECT_TRUE(has([](QChar c) { return c.isUpper(); }));
    EXPECT_TRUE(has([](QChar c) { return c.isDigit(); }));
    // Anything that is neither letter nor digit counts as a symbol here.
    EXPECT_TRUE(has([](QChar c) { return !c.isLetterOrNumber(); }));
    EXPECT_TRUE(fields->revealed());
    EXPECT_FALSE(fields->confirmField()->isVisible());
    EXPECT_TRUE(fields->copiedLabel()->isVisible());
    ASSERT_TRUE(form->createButton()->isEnabled());

    fake.queue(okReply());
    enter(fields->passwordField());
    settle();
    EXPECT_EQ(targetOf(0), "/v1/account/register");
    EXPECT_EQ(sent(0, u"password"), generated);
    EXPECT_EQ(sent(0, u"name"), "Ada Lovelace");
    ASSERT_EQ(form->step(), AccountAuthForm::Step::verify);
    EXPECT_EQ(form->verifyLine()->text(), "We sent a 6-digit code to ada@example.com. If there is no email, check spam.");

    form->resendButton()->click();
    settle();
    EXPECT_EQ(targetOf(1), "/v1/account/register/resend");
    EXPECT_EQ(account->notice(), "A new code is on its way.");
    EXPECT_TRUE(form->messages()->isVisible());

    form->verifyCode()->insert("12345");
    enter(form->verifyCode());
    QTest::qWait(50);
    // Still the registration and the resend only: Return on five digits sent nothing.
    EXPECT_EQ(fake.requests().size(), 2u);
    form->verifyCode()->insert("6");
    fake.queue(AccountServiceFake::signedIn());
    enter(form->verifyCode());
    settle();
    EXPECT_EQ(targetOf(2), "/v1/account/register/verify");
    EXPECT_EQ(sent(2, u"code"), "123456");
    EXPECT_TRUE(account->signedIn()) << account->error().toStdString();
}

TEST_F(AuthForm, ForgotThenResetAlsoInASecondForm)
{
    reachReset();
    EXPECT_EQ(sent(0, u"email"), "Ada@Example.com");
    // The request carried the address as typed, while this line and the later reset request use it
    // in lower case.
    EXPECT_EQ(form->resetLine()->text(), "If an account exists for ada@example.com, we sent it a 6-digit code.");

    // A form opened now starts in sign-in mode and still offers the reset step.
    AccountAuthForm second(*account);
    EXPECT_EQ(second.mode(), AccountAuthForm::Mode::signIn);
    EXPECT_EQ(second.step(), AccountAuthForm::Step::reset);

    form->resetCode()->insert("123456");
    EXPECT_FALSE(form->saveButton()->isEnabled()) << "no new password yet";
    type(form->resetPasswords()->passwordField(), strong);
    // One extra character makes the two entries differ, which shows the label and keeps the button
    // off although the code is complete.
    type(form->resetPasswords()->confirmField(), strong + "x");
    EXPECT_TRUE(form->resetPasswords()->differLabel()->isVisible());
    EXPECT_FALSE(form->saveButton()->isEnabled());
    type(form->resetPasswords()->confirmField(), strong);
    // An empty authenticator field never holds the step back.
    ASSERT_TRUE(form->saveButton()->isEnabled());
    fake.queue(AccountServiceFake::signedIn());
    enter(form->resetCode());
    settle();
    EXPECT_EQ(targetOf(1), "/v1/account/password/reset");
    EXPECT_EQ(sent(1, u"email"), "ada@example.com");
    EXPECT_EQ(sent(1, u"code"), "123456");
    EXPECT_EQ(sent(1, u"password"), strong);
    // With no authenticator code typed, the key is left out of the request instead of being sent
    // empty.
    EXPECT_FALSE(bodyOf(1).contains(u"totp"));
    EXPECT_TRUE(account->signedIn()) << account->error().toStdString();
}

TEST_F(AuthForm, BackEmptiesOnlyItsOwnCodeAndReturnsToTheModeForm)
{
    // Each row names a step, the fixture helper that reaches it, the mode to return to, and how to
    // find that step's code field and back button in a form.
    const struct {
        const char* name;
        void (AuthForm::*reach)();
        AccountAuthForm::Mode mode;
        std::function<CodeField*(AccountAuthForm&)> field;
        std::function<QAbstractButton*(AccountAuthForm&)> back;
    } cases[] = {
        {"two-factor", &AuthForm::reachTwoFactor, AccountAuthForm::Mode::signIn,
         [](AccountAuthForm& f) { return f.twoFactorCode(); }, [](AccountAuthForm& f) { return f.twoFactorBack(); }},
        {"verify", &AuthForm::reachVerify, AccountAuthForm::Mode::signUp,
         [](AccountAuthForm& f) { return f.verifyCode(); }, [](AccountAuthForm& f) { return f.verifyBack(); }},
        {"reset", &AuthForm::reachReset, AccountAuthForm::Mode::reset,
         [](AccountAuthForm& f) { return f.resetCode(); }, [](AccountAuthForm& f) { return f.resetBack(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The account is kept between the rows, so each row relies on the previous back click
        // having cleared the pending step.
        form = std::make_unique<AccountAuthForm>(*account);
        form->show();
        (this->*c.reach)();
        // Taken after the step is reached, so that the comparison below shows what the back button
        // alone changed.
        const QString email = form->email();
        const QString password = form->password();
        c.field(*form)->insert("123");
        // The reset step has a second code field, the authenticator code, which the back button
        // must leave alone; the last check of the loop reads it again.
        if (form->step() == AccountAuthForm::Step::reset)
            type(form->resetTotp(), "999999");
        account->setError("Wrong code");
        c.back(*form)->click();
        EXPECT_EQ(form->step(), AccountAuthForm::Step::modeForm);
        EXPECT_EQ(form->mode(), c.mode);
        EXPECT_TRUE(c.field(*form)->text().isEmpty());
        EXPECT_TRUE(account->error().isEmpty());
        EXPECT_TRUE(account->pendingEmail().isEmpty());
        EXPECT_TRUE(account->pendingChallenge().isEmpty());
        EXPECT_EQ(form->email(), email);
        EXPECT_EQ(form->password(), password);
        if (c.mode == AccountAuthForm::Mode::reset)
            EXPECT_EQ(form->totp(), "999999");
    }
}

// Digits of any script count, and other characters are dropped before the limit of six applies.
// The bold digits take two QChars each, so six of them make 12 QChars and the limit has to count
// characters. A Return submits only a full field: "123" adds nothing to submitted, "123456" adds
// one.
TEST(CodeField, KeepsSixNumericCharactersOfAnyScript)
{
    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {"1 2 3 4 5 6", "123456"},
        {"1234567", "123456"},
        {"a1b-2.c3", "123"},
        {QString::fromUtf8("１２３４５６"), QString::fromUtf8("１２３４５６")},
        {QString::fromUtf8("٠١٢٣٤٥٦٧"), QString::fromUtf8("٠١٢٣٤٥")},
        {QString::fromUtf8("𝟏𝟐𝟑x𝟒𝟓𝟔𝟕"), QString::fromUtf8("𝟏𝟐𝟑𝟒𝟓𝟔")},
        {QString(QChar(0)) + "12", "12"},
    };
    CodeField field("123456");
    int submitted = 0;
    QObject::connect(&field, &CodeField::submitted, [&] { ++submitted; });
    for (const auto& c : cases) {
        field.clear();
        field.insert(c.typed);
        EXPECT_EQ(field.text(), c.kept) << c.typed.toStdString();
        // The counter runs on over all rows, so each row looks at its own increase.
        const int before = submitted;
        QTest::keyClick(&field, Qt::Key_Return);
        EXPECT_EQ(submitted - before, CodeField::characters(c.kept) == 6 ? 1 : 0) << c.typed.toStdString();
    }
    EXPECT_EQ(field.font(), Theme::monoFont(14));
    EXPECT_EQ(field.placeholderText(), "123456");
}

// Gives these tests a suite of their own on the plain view fixture, without the service and the
// account.
class PasswordFields : public ViewTest {};

TEST_F(PasswordFields, RevealKeepsTheRepeatEqualAndCopiedLastsUntilEmptied)
{
    NewPasswordFields fields;
    fields.show();
    EXPECT_FALSE(fields.strengthBar()->isVisible());
    fields.setContext({"ada", "mirelto", "Lovelace"});
    // "lovelace" matches the context word "Lovelace" despite the case, and the strong rest does
    // not make up for it.
    fields.passwordField()->insert("lovelace" + strong);
    EXPECT_TRUE(fields.strengthBar()->isVisible());
    EXPECT_EQ(fields.strengthBar()->strength().problems, QStringList({"personal"}));
    EXPECT_FALSE(fields.valid());

    fields.passwordField()->setText(strong);
    fields.confirmField()->setText("other");
    EXPECT_TRUE(fields.differLabel()->isVisible());
    // Revealing hides the repeat and makes it follow the password, so "other" no longer counts and
    // the fields become valid.
    fields.revealButton()->click();
    EXPECT_FALSE(fields.confirmField()->isVisible());
    EXPECT_FALSE(fields.differLabel()->isVisible());
    EXPECT_TRUE(fields.valid());
    fields.passwordField()->insert("Q");
    // While the password is revealed, what is typed into it reaches the hidden repeat as well;
    // hiding it again must show that same text.
    EXPECT_EQ(fields.confirm(), strong + "Q");
    fields.revealButton()->click();
    EXPECT_TRUE(fields.confirmField()->isVisible());
    EXPECT_EQ(fields.confirmField()->text(), strong + "Q");
    EXPECT_EQ(fields.passwordField()->echoMode(), QLineEdit::Password);

    fields.generate();
    EXPECT_TRUE(fields.copiedLabel()->isVisible());
    // Changing the generated password does not take the copied line away; only emptying the field
    // does.
    fields.passwordField()->backspace();
    EXPECT_TRUE(fields.copied()) << "stays until the field is empty";
    fields.passwordField()->clear();
    EXPECT_FALSE(fields.copied());
    EXPECT_FALSE(fields.copiedLabel()->isVisible());

    // A pasted 64 KiB password is scored without trouble.
    fields.passwordField()->setMaxLength(1 << 20);
    fields.passwordField()->setText(QString(64 * 1024, u'x') + strong);
    EXPECT_FALSE(fields.valid());
}

TEST_F(PasswordFields, BarLightsSegmentsInTheScoreColour)
{
    // An empty password still lights one segment, in red; each further row adds one segment and
    // changes the colour of all that are lit.
    const struct {
        QString password;
        int lit;
        QColor (*colour)();
    } cases[] = {
        {"", 1, Theme::red},
        {"135792468024680", 2, Theme::orange},
        {"k7#Qm2$vR9!x", 3, Theme::accent},
        {strong, 4, Theme::green},
    };
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        const QColor background = Theme::solidSurface();
        QColor unlit = Theme::fg();
        // An unlit segment is the foreground colour laid thinly over the background, with a
        // different strength in each theme.
        unlit = over(background, unlit, QString::fromLatin1(theme) == "midnight" ? 0.08 : 0.1);
        for (const auto& c : cases) {
            PasswordStrengthBar bar;
            bar.setStrength(PasswordStrength::evaluate(c.password));
            const QImage img = renderOver(bar, background);
            // The middle of each of the four 27.75-point segments.
            const int y = img.height() / 2;
            for (int i = 0; i < 4; ++i) {
                // Segments start 30.75 points apart, 27.75 wide plus a gap of 3, and 14 is about
                // half a width. The samples fall at x = 14, 44, 75 and 106.
                const QColor pixel = img.pixelColor(int(i * 30.75 + 14), y);
                // A difference of up to 3 allows for rounding when colours are blended.
                EXPECT_TRUE(near(pixel, i < c.lit ? c.colour() : unlit, 3)) << theme << " " << i << " " << c.password.toStdString();
            }
        }
    }
}

TEST_F(AuthForm, MessagesShowTextAsTypedAndTakeNoRoomWhenEmpty)
{
    AccountMessages* messages = form->messages();
    EXPECT_FALSE(messages->isVisible());
    // The text contains a tag and an entity, which must be shown as they are and not read as
    // markup, and it is long enough to strain the layout.
    account->setError("<b>Locked</b> &amp; " + QString(10 * 1024, u'x'));
    EXPECT_TRUE(messages->isVisible());
    EXPECT_TRUE(messages->errorLabel()->text().startsWith("<b>Locked</b> &amp; x"));
    EXPECT_EQ(messages->errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(messages->noticeLabel()->isVisible());
    account->setError(QString());
    account->setNotice(QString());
    EXPECT_FALSE(messages->isVisible());
}

TEST_F(AuthForm, RendersEveryStepInDarkAndLight)
{
    // Each entry brings a fresh form into the state to be pictured; the fixture is passed in
    // because the functions need its account and helpers.
    const struct {
        const char* name;
        std::function<void(AuthForm&)> prepare;
    } steps[] = {
        {"sign-in", [](AuthForm& t) {
             type(t.form->emailField(), "ada@example");
             t.account->setError("Wrong email or password");
         }},
        {"create-account", [](AuthForm& t) {
             t.form->setMode(AccountAuthForm::Mode::signUp);
             type(t.form->emailField(), "ada@example.com");
             type(t.form->signUpPasswords()->passwordField(), "k7#Qm2$vR9!");
             type(t.form->signUpPasswords()->confirmField(), "k7#Qm2");
         }},
        {"forgot", [](AuthForm& t) {
             t.form->setMode(AccountAuthForm::Mode::reset);
             type(t.form->emailField(), "ada@example.com");
         }},
        {"two-factor", [](AuthForm& t) { t.reachTwoFactor(); }},
        {"confirm", [](AuthForm& t) {
             t.reachVerify();
             t.account->setNotice("A new code is on its way.");
         }},
        {"reset", [](AuthForm& t) {
             t.reachReset();
             type(t.form->resetPasswords()->passwordField(), strong);
         }},
    };
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        for (const auto& s : steps) {
            SCOPED_TRACE(s.name);
            // The previous picture may have left a pending step on the account, and a form made
            // now would open on that step instead of the mode form.
            account->cancelPending();
            form = std::make_unique<AccountAuthForm>(*account);
            form->resize(460, 380);
            form->show();
            s.prepare(*this);
            // Runs the event loop briefly so that pending layout and paint work is done before the
            // picture is taken.
            QTest::qWait(20);
            // The name joins step and theme, for example "account-two-factor-daylight", so no
            // picture replaces another.
            screenshot(*form, QStringLiteral("account-%1-%2").arg(QString::fromLatin1(s.name), QString::fromLatin1(theme)));
        }
    }
}

} // namespace
