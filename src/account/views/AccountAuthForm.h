#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace mirelto {

class Account;
class AccountMessages;
class CodeField;
class GlassField;
class NewPasswordFields;
class SegmentedPills;
class Spinner;
class StyledButton;

// The one view through which a signed-out user signs in, creates an account
// or resets a password, with the steps the service asks for next: the
// e-mailed code, the new password, the authenticator code. It keeps only
// what is typed; the step follows the account's pending state.
class AccountAuthForm : public QWidget {
    Q_OBJECT
public:
    // "register" is a keyword here; its raw value stays "register".
    enum class Mode { signIn, signUp, reset };
    enum class Step { modeForm, verify, reset, twoFactor };

    static QString rawValue(Mode mode);
    static std::optional<Mode> mode(const QString& rawValue);
    static QString title(Mode mode);
    static QList<Mode> modes() { return {Mode::signIn, Mode::signUp, Mode::reset}; }

    // Bound to the shared account.
    explicit AccountAuthForm(QWidget* parent = nullptr);
    explicit AccountAuthForm(Account& account, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    // Clears the account's error and notice when the mode changes.
    void setMode(Mode mode);
    Step step() const;

    // What was typed.
    const QString& email() const { return email_; }
    const QString& name() const { return name_; }
    const QString& password() const { return password_; }
    const QString& confirm() const { return confirm_; }
    const QString& code() const { return code_; }
    const QString& totp() const { return totp_; }

    // Personal words for the strength check: the e-mail's name, the product,
    // the words of the name.
    QStringList context() const;

    // Return: the current step's default button, when it is enabled.
    void activateDefault();
    QAbstractButton* defaultButton() const;

    // The parts, for tests and hosts.
    SegmentedPills* modePicker() const { return modes_; }
    GlassField* emailField() const { return emailField_; }
    QLabel* emailWarning() const { return emailWarning_; }
    GlassField* passwordField() const { return passwordField_; }
    GlassField* nameField() const { return nameField_; }
    NewPasswordFields* signUpPasswords() const { return signUpPasswords_; }
    NewPasswordFields* resetPasswords() const { return resetPasswords_; }
    StyledButton* signInButton() const { return signInButton_; }
    StyledButton* createButton() const { return createButton_; }
    StyledButton* sendCodeButton() const { return sendCodeButton_; }
    CodeField* verifyCode() const { return verifyCode_; }
    StyledButton* confirmButton() const { return confirmButton_; }
    QAbstractButton* resendButton() const { return resendButton_; }
    QAbstractButton* verifyBack() const { return verifyBack_; }
    QLabel* verifyLine() const { return verifyLine_; }
    CodeField* resetCode() const { return resetCode_; }
    GlassField* resetTotp() const { return resetTotp_; }
    StyledButton* saveButton() const { return saveButton_; }
    QAbstractButton* resetBack() const { return resetBack_; }
    QLabel* resetLine() const { return resetLine_; }
    CodeField* twoFactorCode() const { return twoFactorCode_; }
    StyledButton* twoFactorButton() const { return twoFactorButton_; }
    QAbstractButton* twoFactorBack() const { return twoFactorBack_; }
    AccountMessages* messages() const { return messages_; }
    // Whether a spinner shows beside the mode form's button.
    bool spinning() const;

private:
    void build();
    QWidget* buildModePage();
    QWidget* buildVerifyPage();
    QWidget* buildResetPage();
    QWidget* buildTwoFactorPage();
    void refresh();
    void restyle();
    // Takes a field's text into the typed state; Return in it presses the
    // default button unless the field submits on its own.
    void bind(QLineEdit* field, QString& value, bool returnActivates = true);
    void bind(NewPasswordFields* fields);
    void back(QString& codeValue);

    Account& account_;
    Mode mode_ = Mode::signIn;
    QString email_;
    QString name_;
    QString password_;
    QString confirm_;
    QString code_;
    QString totp_;
    std::optional<Step> shown_;

    QWidget* modePage_ = nullptr;
    QWidget* verifyPage_ = nullptr;
    QWidget* resetPage_ = nullptr;
    QWidget* twoFactorPage_ = nullptr;
    SegmentedPills* modes_ = nullptr;
    GlassField* emailField_ = nullptr;
    QLabel* emailWarning_ = nullptr;
    QWidget* signInPanel_ = nullptr;
    QWidget* signUpPanel_ = nullptr;
    QWidget* resetPanel_ = nullptr;
    GlassField* passwordField_ = nullptr;
    GlassField* nameField_ = nullptr;
    NewPasswordFields* signUpPasswords_ = nullptr;
    NewPasswordFields* resetPasswords_ = nullptr;
    StyledButton* signInButton_ = nullptr;
    StyledButton* createButton_ = nullptr;
    StyledButton* sendCodeButton_ = nullptr;
    Spinner* signInSpinner_ = nullptr;
    Spinner* createSpinner_ = nullptr;
    Spinner* sendSpinner_ = nullptr;
    QLabel* verifyLine_ = nullptr;
    CodeField* verifyCode_ = nullptr;
    StyledButton* confirmButton_ = nullptr;
    QAbstractButton* resendButton_ = nullptr;
    QAbstractButton* verifyBack_ = nullptr;
    QLabel* resetLine_ = nullptr;
    CodeField* resetCode_ = nullptr;
    GlassField* resetTotp_ = nullptr;
    StyledButton* saveButton_ = nullptr;
    QAbstractButton* resetBack_ = nullptr;
    CodeField* twoFactorCode_ = nullptr;
    StyledButton* twoFactorButton_ = nullptr;
    QAbstractButton* twoFactorBack_ = nullptr;
    AccountMessages* messages_ = nullptr;
};

} // namespace mirelto
