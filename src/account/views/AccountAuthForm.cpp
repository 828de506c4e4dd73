/*
 * Keeps the typed text in plain members and treats the widgets as a view of them. A change in a
 * field goes through bind() into its member, and refresh() then writes the state back to the
 * fields and works out pages, panels, enabled buttons and spinners. A main button only calls the
 * account; the page moves on when the account's pending signals bring refresh() back, because
 * step() is computed from the account on demand. Equality checks in both directions keep the trip
 * between field and member from looping. The widgets must exist before refresh() runs, so
 * construction builds first and connects afterwards.
 */
#include "account/views/AccountAuthForm.h"

#include "account/Account.h"
#include "service/EmailCheck.h"
#include "account/views/AccountMessages.h"
#include "account/views/CodeField.h"
#include "account/views/NewPasswordFields.h"
#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassField.h"
#include "ui/views/LinkButton.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Installs the layout on the widget, which then owns it. Zero margins let nested pages and panels
// line up with the form's own edge instead of each adding an indent.
QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Unlike column(), this creates the layout without a widget: addLayout() hands it to the outer
// layout, and widgets added to it are parented to the widget which that layout manages.
QHBoxLayout* row(QVBoxLayout* into)
{
    auto* layout = new QHBoxLayout;
    layout->setSpacing(8);
    into->addLayout(layout);
    return layout;
}

// Plain text is set because the verify and reset lines contain an e-mail address, which QLabel's
// automatic format detection could otherwise read as markup.
QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Edits a copy of the palette and sets it back, so the label's other roles stay as they were. The
// colour is a fixed value that does not follow the theme, hence restyle() calls this again on each
// change.
void colour(QLabel* label, const QColor& c)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, c);
    label->setPalette(pal);
}

// Which theme colour a label of the form takes; set again when the theme changes.
constexpr const char* roleProperty = "accountTextRole";

// A step's title.
QLabel* stepTitle(const QString& text, QWidget* parent)
{
    QLabel* l = label(text, parent);
    l->setFont(Theme::systemFont(13, QFont::Medium));
    // Only a tag: the label has no theme colour until restyle() finds the role.
    l->setProperty(roleProperty, QStringLiteral("title"));
    return l;
}

// An explanatory line, wrapped as far as it needs.
QLabel* note(const QString& text, QWidget* parent)
{
    QLabel* l = label(text, parent);
    l->setFont(Theme::systemFont(10));
    l->setWordWrap(true);
    l->setProperty(roleProperty, QStringLiteral("note"));
    return l;
}

StyledButton* primary(const QString& text, QWidget* parent)
{
    return new StyledButton(text, QString(), AccentGlassButtonStyle{28}, parent);
}

} // namespace

// These strings are the values of the mode pills, and mode() looks them up in reverse, so they
// must stay distinct from each other.
QString AccountAuthForm::rawValue(Mode mode)
{
    switch (mode) {
    case Mode::signIn:
        return QStringLiteral("signIn");
    case Mode::signUp:
        return QStringLiteral("register");
    case Mode::reset:
        return QStringLiteral("reset");
    }
    // Reached only by a value outside the enumerators. Without a default case, a compiler can warn
    // when a new mode is missing from the switch.
    return {};
}

// Inverts rawValue() by trying each mode, so the two cannot drift apart. The match is exact:
// "register" gives Mode::signUp, while "signUp" gives nullopt.
std::optional<AccountAuthForm::Mode> AccountAuthForm::mode(const QString& raw)
{
    for (Mode m : modes())
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}

QString AccountAuthForm::title(Mode mode)
{
    switch (mode) {
    case Mode::signIn:
        return L10n::tr("Sign in", "Войти");
    case Mode::signUp:
        return L10n::tr("Create account", "Создать аккаунт");
    case Mode::reset:
        return L10n::tr("Forgot password", "Забыли пароль");
    }
    return {};
}

AccountAuthForm::AccountAuthForm(QWidget* parent) : AccountAuthForm(Account::shared(), parent) {}

// The account is held by reference and must outlive the form.
AccountAuthForm::AccountAuthForm(Account& account, QWidget* parent) : QWidget(parent), account_(account)
{
    // The widget pointers are null until this returns. Connecting before it could let an account
    // signal reach refresh() too early.
    build();
    // The signals share one signature, which is what allows their pointers in a single braced
    // list. With the form as receiver, the connections end when it is destroyed.
    for (auto signal : {&Account::pendingEmailChanged, &Account::pendingFlowChanged,
                        &Account::pendingChallengeChanged, &Account::busyChanged})
        connect(&account_, signal, this, &AccountAuthForm::refresh);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &AccountAuthForm::restyle);
    restyle();
    refresh();
}

// The connection keeps a reference to value for as long as the form lives, so value has to be a
// member of the form, not a local variable.
void AccountAuthForm::bind(QLineEdit* field, QString& value, bool returnActivates)
{
    // The field's text as it stands: a filtering field rewrites it while the
    // change is still being announced.
    connect(field, &QLineEdit::textChanged, this, [this, field, &value] {
        // Ends the round trip: when refresh() puts value into the field, the field announces a
        // change that is already stored.
        if (value == field->text())
            return;
        value = field->text();
        refresh();
    });
    if (returnActivates)
        connect(field, &QLineEdit::returnPressed, this, &AccountAuthForm::activateDefault);
}

// Same scheme as for a single field, but with two values. refresh() writes both into the sign-up
// and the reset group, and the comparisons stop any change signals this raises.
void AccountAuthForm::bind(NewPasswordFields* fields)
{
    connect(fields, &NewPasswordFields::passwordChanged, this, [this, fields] {
        if (password_ == fields->password())
            return;
        password_ = fields->password();
        refresh();
    });
    connect(fields, &NewPasswordFields::confirmChanged, this, [this, fields] {
        if (confirm_ == fields->confirm())
            return;
        confirm_ = fields->confirm();
        refresh();
    });
    // Validity is listened to separately because the create and save buttons depend on valid(),
    // not just on the two texts.
    connect(fields, &NewPasswordFields::validChanged, this, &AccountAuthForm::refresh);
    connect(fields, &NewPasswordFields::submitted, this, &AccountAuthForm::activateDefault);
}

// Puts all four pages into one stack; refresh() later leaves one of them visible. The messages
// come after the pages, so they sit below whichever page shows, and the final stretch takes the
// spare height.
void AccountAuthForm::build()
{
    QVBoxLayout* stack = column(this, 12);
    modePage_ = buildModePage();
    verifyPage_ = buildVerifyPage();
    resetPage_ = buildResetPage();
    twoFactorPage_ = buildTwoFactorPage();
    for (QWidget* page : {modePage_, verifyPage_, resetPage_, twoFactorPage_})
        stack->addWidget(page);
    messages_ = new AccountMessages(account_, this);
    stack->addWidget(messages_);
    stack->addStretch(1);
}

// The e-mail field sits above the three mode panels rather than inside them, so a typed address
// stays in place when the user switches between signing in, registering and resetting.
QWidget* AccountAuthForm::buildModePage()
{
    auto* page = new QWidget(this);
    QVBoxLayout* layout = column(page, 12);

    std::vector<SegmentedPills::Item> items;
    for (Mode m : modes())
        items.emplace_back(rawValue(m), title(m));
    modes_ = new SegmentedPills(items, rawValue(mode_), page);
    modes_->setAccessibleName(L10n::tr("Account", "Аккаунт"));
    // Also runs if refresh() setting the selection raises the signal; setMode() then finds the
    // mode unchanged and returns. A value that names no mode is ignored.
    connect(modes_, &SegmentedPills::selectionChanged, this, [this](const QVariant& value) {
        if (const auto m = mode(value.toString()))
            setMode(*m);
    });
    layout->addWidget(modes_, 0, Qt::AlignLeft);

    emailField_ = new GlassField(QStringLiteral("jane@company.com"), false, false, page);
    emailField_->setAccessibleName(L10n::tr("Email", "Почта"));
    bind(emailField_, email_);
    layout->addWidget(emailField_);
    emailWarning_ = note(L10n::tr("This does not look like an email", "Это не похоже на адрес почты"), page);
    // Replaces the "note" role that note() has just set, so restyle() gives this line the warning
    // colour.
    emailWarning_->setProperty(roleProperty, QStringLiteral("warning"));
    layout->addWidget(emailWarning_);

    signInPanel_ = new QWidget(page);
    {
        QVBoxLayout* panel = column(signInPanel_, 12);
        passwordField_ = new GlassField(L10n::tr("Password", "Пароль"), false, true, signInPanel_);
        bind(passwordField_, password_);
        panel->addWidget(passwordField_);
        QHBoxLayout* buttons = row(panel);
        signInButton_ = primary(L10n::tr("Sign in", "Войти"), signInPanel_);
        // The lambda captures the form, not the texts, so it sends what the members hold at the
        // moment of the click.
        connect(signInButton_, &QAbstractButton::clicked, this, [this] { account_.login(email_, password_); });
        signInSpinner_ = new Spinner(14, signInPanel_);
        buttons->addWidget(signInButton_);
        buttons->addWidget(signInSpinner_);
        buttons->addStretch(1);
    }
    layout->addWidget(signInPanel_);

    signUpPanel_ = new QWidget(page);
    {
        QVBoxLayout* panel = column(signUpPanel_, 12);
        nameField_ = new GlassField(L10n::tr("Name (optional)", "Имя (необязательно)"), false, false, signUpPanel_);
        bind(nameField_, name_);
        panel->addWidget(nameField_);
        signUpPasswords_ = new NewPasswordFields(signUpPanel_);
        bind(signUpPasswords_);
        panel->addWidget(signUpPasswords_);
        QHBoxLayout* buttons = row(panel);
        createButton_ = primary(L10n::tr("Create account", "Создать аккаунт"), signUpPanel_);
        // The name may be empty here; it plays no part in enabling the button.
        connect(createButton_, &QAbstractButton::clicked, this,
                [this] { account_.registerAccount(email_, password_, name_); });
        createSpinner_ = new Spinner(14, signUpPanel_);
        buttons->addWidget(createButton_);
        buttons->addWidget(createSpinner_);
        buttons->addStretch(1);
        panel->addWidget(note(L10n::tr("We will send a 6-digit code to confirm the email. The password is checked "
                                       "against known data breaches using only the first 5 characters of its SHA-1 "
                                       "hash.",
                                       "Мы отправим 6-значный код для подтверждения почты. Пароль проверяется по "
                                       "известным утечкам данных только по первым 5 символам его хеша SHA-1."),
                              signUpPanel_));
    }
    layout->addWidget(signUpPanel_);

    resetPanel_ = new QWidget(page);
    {
        QVBoxLayout* panel = column(resetPanel_, 12);
        QHBoxLayout* buttons = row(panel);
        sendCodeButton_ = primary(L10n::tr("Send code", "Отправить код"), resetPanel_);
        connect(sendCodeButton_, &QAbstractButton::clicked, this, [this] { account_.forgot(email_); });
        sendSpinner_ = new Spinner(14, resetPanel_);
        buttons->addWidget(sendCodeButton_);
        buttons->addWidget(sendSpinner_);
        buttons->addStretch(1);
    }
    layout->addWidget(resetPanel_);
    return page;
}

// The sentence with the address starts empty, since the pending address is known only later;
// refresh() fills it in.
QWidget* AccountAuthForm::buildVerifyPage()
{
    auto* page = new QWidget(this);
    QVBoxLayout* layout = column(page, 10);
    layout->addWidget(stepTitle(L10n::tr("Confirm your email", "Подтвердите почту"), page));
    verifyLine_ = note(QString(), page);
    layout->addWidget(verifyLine_);
    QHBoxLayout* buttons = row(layout);
    verifyCode_ = new CodeField(QStringLiteral("123456"), page);
    // Code fields submit only when full; the default button decides the rest.
    bind(verifyCode_, code_, false);
    connect(verifyCode_, &CodeField::submitted, this, &AccountAuthForm::activateDefault);
    confirmButton_ = primary(L10n::tr("Confirm", "Подтвердить"), page);
    connect(confirmButton_, &QAbstractButton::clicked, this, [this] { account_.verify(code_); });
    resendButton_ = new LinkButton(L10n::tr("Resend", "Отправить снова"), page);
    connect(resendButton_, &QAbstractButton::clicked, this, [this] { account_.resendSignup(); });
    verifyBack_ = new LinkButton(L10n::tr("Back", "Назад"), page);
    // code_ is shared with the reset page, so clearing it here empties both code fields.
    connect(verifyBack_, &QAbstractButton::clicked, this, [this] { back(code_); });
    // The list type is spelled out because the elements have different pointer types, from which
    // no common type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{verifyCode_, confirmButton_, resendButton_, verifyBack_})
        buttons->addWidget(w);
    buttons->addStretch(1);
    return page;
}

// Writes to the same code_ and password_ as the other pages. The new password therefore starts
// with whatever was typed in the mode form.
QWidget* AccountAuthForm::buildResetPage()
{
    auto* page = new QWidget(this);
    QVBoxLayout* layout = column(page, 10);
    layout->addWidget(stepTitle(L10n::tr("Set a new password", "Задайте новый пароль"), page));
    resetLine_ = note(QString(), page);
    layout->addWidget(resetLine_);
    resetCode_ = new CodeField(QStringLiteral("123456"), page);
    bind(resetCode_, code_, false);
    connect(resetCode_, &CodeField::submitted, this, &AccountAuthForm::activateDefault);
    layout->addWidget(resetCode_);
    resetPasswords_ = new NewPasswordFields(page);
    bind(resetPasswords_);
    layout->addWidget(resetPasswords_);
    resetTotp_ = new GlassField(L10n::tr("Authenticator code, if two-factor is on",
                                         "Код аутентификатора, если включена двухфакторная защита"),
                                false, false, page);
    resetTotp_->setMaximumWidth(320);
    // Return presses the default button from this field at any length, unlike in the code fields,
    // because the authenticator code is optional here.
    bind(resetTotp_, totp_);
    layout->addWidget(resetTotp_);
    QHBoxLayout* buttons = row(layout);
    saveButton_ = primary(L10n::tr("Save password", "Сохранить пароль"), page);
    // totp_ is passed on as it is, and is empty when the user left the field blank.
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { account_.reset(code_, password_, totp_); });
    resetBack_ = new LinkButton(L10n::tr("Back", "Назад"), page);
    connect(resetBack_, &QAbstractButton::clicked, this, [this] { back(code_); });
    buttons->addWidget(saveButton_);
    buttons->addWidget(resetBack_);
    buttons->addStretch(1);
    layout->addWidget(note(L10n::tr("All sessions on other devices will be signed out.",
                                    "Все сеансы на других устройствах будут завершены."),
                           page));
    return page;
}

// The code goes into totp_, not code_, so it is shared with the optional authenticator field of
// the reset page. Only the code is handed over on sign-in; the challenge that brings up this page
// stays with the account.
QWidget* AccountAuthForm::buildTwoFactorPage()
{
    auto* page = new QWidget(this);
    QVBoxLayout* layout = column(page, 10);
    layout->addWidget(stepTitle(L10n::tr("Two-factor authentication", "Двухфакторная аутентификация"), page));
    layout->addWidget(note(L10n::tr("Enter the 6-digit code from your authenticator app.",
                                    "Введите 6-значный код из приложения-аутентификатора."),
                           page));
    QHBoxLayout* buttons = row(layout);
    twoFactorCode_ = new CodeField(QStringLiteral("123456"), page);
    bind(twoFactorCode_, totp_, false);
    connect(twoFactorCode_, &CodeField::submitted, this, &AccountAuthForm::activateDefault);
    twoFactorButton_ = primary(L10n::tr("Sign in", "Войти"), page);
    connect(twoFactorButton_, &QAbstractButton::clicked, this, [this] { account_.loginTwoFactor(totp_); });
    twoFactorBack_ = new LinkButton(L10n::tr("Back", "Назад"), page);
    connect(twoFactorBack_, &QAbstractButton::clicked, this, [this] { back(totp_); });
    buttons->addWidget(twoFactorCode_);
    buttons->addWidget(twoFactorButton_);
    buttons->addWidget(twoFactorBack_);
    buttons->addStretch(1);
    return page;
}

void AccountAuthForm::setMode(Mode mode)
{
    // Choosing the current mode again leaves the account's error and notice standing.
    if (mode_ == mode)
        return;
    mode_ = mode;
    account_.setError(QString());
    account_.setNotice(QString());
    refresh();
}

// The order decides when several things are pending: a challenge wins over a pending address, and
// with neither the mode form shows. For example, an address with flow none gives Step::reset in
// Mode::reset, but Step::verify in the other two modes.
AccountAuthForm::Step AccountAuthForm::step() const
{
    if (!account_.pendingChallenge().isEmpty())
        return Step::twoFactor;
    if (!account_.pendingEmail().isEmpty()) {
        // The account knows which flow sent the code; the mode decides only
        // for a pending address of no known flow.
        switch (account_.pendingFlow()) {
        case Account::PendingFlow::reset:
            return Step::reset;
        case Account::PendingFlow::signUp:
            return Step::verify;
        case Account::PendingFlow::none:
            return mode_ == Mode::reset ? Step::reset : Step::verify;
        }
    }
    return Step::modeForm;
}

// The first entry is present even for an empty e-mail, as an empty string, so the list has at
// least two entries; a two-word name makes it four. Text without an @ counts whole, and text
// starting with @ yields the part after it, because empty pieces are skipped.
QStringList AccountAuthForm::context() const
{
    QStringList words;
    const QStringList pieces = email_.split(u'@', Qt::SkipEmptyParts);
    words << (pieces.isEmpty() ? QString() : pieces.front());
    words << QStringLiteral("mirelto");
    for (const QString& word : name_.split(u' ', Qt::SkipEmptyParts))
        words << word;
    return words;
}

// The step is looked at first, and the mode matters only in the mode form. In Mode::signIn with a
// challenge pending, the result is the two-factor button, not the sign-in button.
QAbstractButton* AccountAuthForm::defaultButton() const
{
    switch (step()) {
    case Step::verify:
        return confirmButton_;
    case Step::reset:
        return saveButton_;
    case Step::twoFactor:
        return twoFactorButton_;
    case Step::modeForm:
        break;
    }
    switch (mode_) {
    case Mode::signIn:
        return signInButton_;
    case Mode::signUp:
        return createButton_;
    case Mode::reset:
        return sendCodeButton_;
    }
    return nullptr;
}

void AccountAuthForm::activateDefault()
{
    // A disabled button also keeps Return from starting a second action
    // while one runs.
    QAbstractButton* button = defaultButton();
    if (button && button->isEnabled())
        button->click();
}

// refresh() shows the three spinners whenever the account is busy, but they live inside the mode
// page and are unseen on other steps. This condition matches what the user sees.
bool AccountAuthForm::spinning() const
{
    return account_.busy() && step() == Step::modeForm;
}

// codeValue is a reference to code_ or totp_, depending on the page. It is cleared before the
// pending state is cancelled, so a refresh() triggered by that already shows an empty field. The
// e-mail and password stay as typed.
void AccountAuthForm::back(QString& codeValue)
{
    codeValue.clear();
    account_.cancelPending();
    refresh();
}

// Finds labels at any depth below the form. Those without a role, such as the ones inside
// AccountMessages, give an empty string and are left alone.
void AccountAuthForm::restyle()
{
    for (QLabel* l : findChildren<QLabel*>()) {
        const QString role = l->property(roleProperty).toString();
        if (role == u"title")
            colour(l, Theme::text());
        else if (role == u"note")
            colour(l, Theme::secondaryText());
        else if (role == u"warning")
            colour(l, Theme::orange());
    }
}

// Recomputes the whole view from the typed state and the account, so it can be called after any
// change and repeatedly. It may be entered again while it sets fields; the equality checks end
// that.
void AccountAuthForm::refresh()
{
    const Step now = step();
    const bool busy = account_.busy();
    const bool emailOK = validEmail(email_);
    const QStringList words = context();

    modePage_->setVisible(now == Step::modeForm);
    verifyPage_->setVisible(now == Step::verify);
    resetPage_->setVisible(now == Step::reset);
    twoFactorPage_->setVisible(now == Step::twoFactor);

    // The typed state into every field that shows it.
    const auto show = [](QLineEdit* field, const QString& value) {
        // Setting equal text would still move the cursor to the end and drop the selection and
        // undo history, which would disturb someone typing in the middle of a field.
        if (field->text() != value)
            field->setText(value);
    };
    show(emailField_, email_);
    show(passwordField_, password_);
    show(nameField_, name_);
    // code_ and totp_ each feed two fields on different pages, so both copies are kept equal.
    show(verifyCode_, code_);
    show(resetCode_, code_);
    show(resetTotp_, totp_);
    show(twoFactorCode_, totp_);
    for (NewPasswordFields* fields : {signUpPasswords_, resetPasswords_}) {
        fields->setContext(words);
        fields->setPassword(password_);
        fields->setConfirm(confirm_);
    }

    modes_->setSelection(rawValue(mode_));
    // An empty field gets no warning, so an untouched form does not open with a complaint.
    emailWarning_->setVisible(!email_.isEmpty() && !emailOK);
    signInPanel_->setVisible(mode_ == Mode::signIn);
    signUpPanel_->setVisible(mode_ == Mode::signUp);
    resetPanel_->setVisible(mode_ == Mode::reset);

    // Signing in asks only for a non-empty password, whereas creating an account needs the
    // new-password fields to be valid. A one-character password can thus enable this button but
    // has no bearing on valid().
    signInButton_->setEnabled(emailOK && !password_.isEmpty() && !busy);
    createButton_->setEnabled(emailOK && signUpPasswords_->valid() && !busy);
    sendCodeButton_->setEnabled(emailOK && !busy);
    for (Spinner* spinner : {signInSpinner_, createSpinner_, sendSpinner_})
        spinner->setVisible(busy);

    // May be empty, which leaves a gap in both sentences. Nobody sees it, because step() selects
    // the verify and reset pages only for a non-empty address.
    const QString pending = account_.pendingEmail();
    verifyLine_->setText(L10n::tr("We sent a 6-digit code to ", "Мы отправили 6-значный код на ") + pending
                         + L10n::tr(". If there is no email, check spam.", ". Если письма нет, проверьте спам."));
    resetLine_->setText(L10n::tr("If an account exists for ", "Если для ") + pending
                        + L10n::tr(", we sent it a 6-digit code.", " есть аккаунт, мы отправили туда 6-значный код."));
    confirmButton_->setEnabled(CodeField::characters(code_) == CodeField::length && !busy);
    resendButton_->setEnabled(!busy);
    // The authenticator code is left out of the condition, since an account without two-factor has
    // none to enter.
    saveButton_->setEnabled(CodeField::characters(code_) == CodeField::length && resetPasswords_->valid() && !busy);
    twoFactorButton_->setEnabled(CodeField::characters(totp_) == CodeField::length && !busy);

    // A step that has just appeared takes the keyboard at its code field.
    if (shown_ != now) {
        // The first refresh comes from the constructor. It only records the step, so creating the
        // form does not pull the focus away from its host.
        const bool first = !shown_.has_value();
        // Stored before the focus moves, so a nested refresh() finds the step already handled.
        // Later refreshes of the same step leave the focus where the user put it.
        shown_ = now;
        if (!first) {
            if (now == Step::verify)
                verifyCode_->setFocus();
            else if (now == Step::reset)
                resetCode_->setFocus();
            else if (now == Step::twoFactor)
                twoFactorCode_->setFocus();
        }
    }
}

} // namespace mirelto
