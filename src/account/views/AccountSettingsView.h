/*
 * Declares the account page as a scroll area over an Account that it refers to but does not own.
 * The public steps change a flag or send a request and then bring the page up to date through the
 * private refresh(); the accessors hand out the page's own widgets, which are made once and live
 * as long as it does. The shown copies of sessions and devices exist to tell whether their rows
 * must be made again.
 */
#pragma once

#include "account/Account.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace mirelto {

class AccountAuthForm;
class AccountMessages;
class Box;
class CodeField;
class GlassField;
class LinkButton;
class NewPasswordFields;
class QRCodeView;
class StyledButton;

// The account tab of the settings window: the sign-in form while signed out;
// signed in, this computer's key fingerprint, the way to the shares sheet,
// sign-out, two-factor set-up with its QR code, the password change, the
// sessions, the devices that can receive shares and the deletion of the
// account. It keeps only what is typed and which blocks are open.
class AccountSettingsView : public QScrollArea {
    Q_OBJECT
public:
    // The account is kept by reference and must outlive the view.
    explicit AccountSettingsView(Account& account, QWidget* parent = nullptr);
    // Over the shared account.
    explicit AccountSettingsView(QWidget* parent = nullptr);
    ~AccountSettingsView() override;

    // For tests: the moment and the locale relative dates are written for;
    // the clock and the system locale unless set.
    void setNow(std::function<QDateTime()> now);
    void setLocale(const QLocale& locale);

    bool signedInFace() const;
    // Holds a value from the arrival of the reply until the set-up is confirmed or cancelled;
    // empty while the request still runs.
    const std::optional<Account::TwoFactorSetup>& setup() const { return setup_; }
    bool settingUp() const { return settingUp_; }
    bool passwordOpen() const { return showPassword_; }
    bool disableOpen() const { return showDisable_; }
    bool deleteOpen() const { return showDelete_; }

    // The two-factor steps and the toggles, as their controls start them.
    void turnOn();
    // Does nothing unless the code has its full length.
    void confirm();
    void cancelSetup();
    void toggleDisable();
    void turnOff();
    void togglePassword();
    void changePassword();
    // Takes over the state of the disclosure button; it does not flip anything by itself.
    void toggleDelete();

    // The parts, for tests.
    QLabel* title() const { return title_; }
    AccountAuthForm* authForm() const { return authForm_; }
    QWidget* signedInPart() const { return signedIn_; }
    AccountMessages* messages() const { return messages_; }
    QLabel* fingerprint() const { return fingerprint_; }
    StyledButton* openSharesButton() const { return openShares_; }
    StyledButton* signOutButton() const { return signOut_; }
    QLabel* twoFactorStatus() const { return twoFactorStatus_; }
    StyledButton* turnOnButton() const { return turnOn_; }
    // Opens and closes the row with the password and the code; turnOffButton() is the one that
    // sends them.
    StyledButton* turnOffToggle() const { return turnOffToggle_; }
    QWidget* setupRow() const { return setupRow_; }
    QRCodeView* qrCode() const { return qr_; }
    QLabel* secretLabel() const { return secret_; }
    CodeField* setupCode() const { return setupCode_; }
    StyledButton* confirmButton() const { return confirm_; }
    LinkButton* cancelSetupButton() const { return cancelSetup_; }
    QWidget* disableRow() const { return disableRow_; }
    GlassField* disablePassword() const { return disablePassword_; }
    CodeField* disableCode() const { return disableCode_; }
    StyledButton* turnOffButton() const { return turnOff_; }
    StyledButton* passwordToggle() const { return passwordToggle_; }
    GlassField* currentPassword() const { return current_; }
    NewPasswordFields* newPassword() const { return newPassword_; }
    StyledButton* changePasswordButton() const { return changePassword_; }
    LinkButton* revokeOthersButton() const { return revokeOthers_; }
    // Named in full because QFrame::Box would otherwise be found first.
    mirelto::Box* sessionsBox() const { return sessions_; }
    mirelto::Box* devicesBox() const { return devices_; }
    QToolButton* deleteDisclosure() const { return deleteToggle_; }
    QWidget* deletePart() const { return deletePart_; }
    GlassField* deletePassword() const { return deletePassword_; }
    CodeField* deleteCode() const { return deleteCode_; }
    StyledButton* deleteButton() const { return delete_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildSignedIn(QWidget* parent);
    QWidget* buildSecurity(QWidget* parent);
    QWidget* buildDelete(QWidget* parent);
    // Needs every widget pointer below to be set, so it must not run before build() has finished.
    void refresh();
    void refreshSessions();
    void refreshDevices();
    void setupArrived(std::optional<Account::TwoFactorSetup> setup, const QString& failure);
    static Task<void> setupTask(Account& account, QPointer<AccountSettingsView> view);

    Account& account_;
    // Called at each rebuild of the session rows; it must hold a callable, as an empty function
    // would throw.
    std::function<QDateTime()> now_;
    QLocale locale_ = QLocale::system();

    // The reply being shown, with the text for the QR code and the key to type. Its presence is
    // what opens the set-up row.
    std::optional<Account::TwoFactorSetup> setup_;
    // True from the press of Turn on until the reply or the error arrives; further presses are
    // ignored meanwhile.
    bool settingUp_ = false;
    bool showPassword_ = false;
    bool showDisable_ = false;
    bool showDelete_ = false;
    // The sessions as last turned into rows, kept as a copy so that a later change in the account
    // can be noticed.
    std::vector<AccountSession> shownSessions_;
    std::vector<AccountDeviceKey> shownDevices_;
    // Part of the comparison for the device rows, because it decides which of them is marked as
    // this computer.
    QString shownDeviceID_;
    // False until the session rows have been made once, and again after a new clock or locale. The
    // device rows do not use it.
    bool listsShown_ = false;

    // The parts below belong to their Qt parents and are never deleted through these pointers.
    // Themed labels are held as plain QLabel, which is all that is needed after they are made.
    QLabel* title_ = nullptr;
    QWidget* signedOut_ = nullptr;
    AccountAuthForm* authForm_ = nullptr;
    QWidget* signedIn_ = nullptr;
    AccountMessages* messages_ = nullptr;
    QLabel* fingerprint_ = nullptr;
    StyledButton* openShares_ = nullptr;
    StyledButton* signOut_ = nullptr;
    QLabel* twoFactorStatus_ = nullptr;
    StyledButton* turnOn_ = nullptr;
    StyledButton* turnOffToggle_ = nullptr;
    QWidget* setupRow_ = nullptr;
    QRCodeView* qr_ = nullptr;
    QLabel* secret_ = nullptr;
    CodeField* setupCode_ = nullptr;
    StyledButton* confirm_ = nullptr;
    LinkButton* cancelSetup_ = nullptr;
    QWidget* disableRow_ = nullptr;
    GlassField* disablePassword_ = nullptr;
    CodeField* disableCode_ = nullptr;
    StyledButton* turnOff_ = nullptr;
    StyledButton* passwordToggle_ = nullptr;
    QWidget* passwordForm_ = nullptr;
    GlassField* current_ = nullptr;
    NewPasswordFields* newPassword_ = nullptr;
    StyledButton* changePassword_ = nullptr;
    LinkButton* revokeOthers_ = nullptr;
    mirelto::Box* sessions_ = nullptr;
    mirelto::Box* devices_ = nullptr;
    // Checkable; its checked state is the source of showDelete_.
    QToolButton* deleteToggle_ = nullptr;
    QWidget* deletePart_ = nullptr;
    GlassField* deletePassword_ = nullptr;
    // Shown and required only while two-factor is on.
    CodeField* deleteCode_ = nullptr;
    StyledButton* delete_ = nullptr;
};

} // namespace mirelto
