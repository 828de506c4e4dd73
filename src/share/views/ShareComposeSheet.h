#pragma once

#include "account/Account.h"
#include "share/SecretScrubber.h"
#include "share/ShareTransfer.h"

#include <QDialog>
#include <QPointer>
#include <QSet>

#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QVBoxLayout;

namespace mirelto {

namespace AccountViewParts {
class PageColumn;
}

class AccountAuthForm;
class GlassField;
class ShareDrafts;
class SegmentedPills;
class Spinner;
class StyledButton;

// The window-modal sheet in which one item is sent end-to-end encrypted, to
// people or as a link: the secrets found and which of them to keep, the
// recipients, the expiry and the limit on opens, then the result. It keeps no
// state beyond its presentation and never writes the draft.
class ShareComposeSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 560;
    static const std::vector<std::pair<qint64, QString>>& expiries();

    ShareComposeSheet(ShareDraft draft, Account& account, QWidget* parent = nullptr);
    ~ShareComposeSheet() override;

    const ShareDraft& draft() const { return draft_; }

    // The view state.
    const QSet<QString>& keep() const { return keep_; }
    bool linkMode() const { return link_; }
    const std::vector<Account::Recipient>& people() const { return people_; }
    qint64 expires() const { return expires_; }
    bool limitViews() const { return limitViews_; }
    int maxViews() const { return maxViews_; }
    bool requireLogin() const { return requireLogin_; }
    bool working() const { return working_; }
    const QString& error() const { return error_; }
    const std::optional<ShareResult>& result() const { return result_; }
    // The findings of the draft's item; none while the first scrub runs.
    const std::optional<std::vector<ScrubFinding>>& findings() const { return findings_; }

    void add();
    void send();

    // The parts, for tests.
    SegmentedPills* modePicker() const { return modes_; }
    GlassField* addressField() const { return address_; }
    StyledButton* addButton() const { return addButton_; }
    StyledButton* sendButton() const { return sendButton_; }
    StyledButton* closeButton() const { return closeButton_; }
    QListWidget* findingsList() const { return findingsList_; }
    QWidget* findingsBox() const { return findingsBox_; }
    QCheckBox* requireLoginSwitch() const { return requireLoginSwitch_; }
    QComboBox* expiryPicker() const { return expiry_; }
    QCheckBox* limitSwitch() const { return limit_; }
    QSpinBox* limitStepper() const { return stepper_; }
    QLabel* errorLine() const { return errorLine_; }
    Spinner* spinner() const { return spinner_; }
    QWidget* recipientsView() const { return recipients_; }
    QLabel* doneTitle() const { return doneTitle_; }
    QPlainTextEdit* linkText() const { return linkText_; }
    StyledButton* copyButton() const { return copyButton_; }
    QLabel* expiryLine() const { return expiryLine_; }
    QWidget* currentPage() const;
    QWidget* signInPage() const { return signInPage_; }
    QWidget* composePage() const { return composePage_; }
    QWidget* donePage() const { return donePage_; }
    AccountAuthForm* authForm() const { return authForm_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildCompose();
    QWidget* buildDone();
    void startScrub();
    void refresh();
    void refreshFindings();
    void refreshRecipients();
    void refreshDone();
    void setWorking(bool on);
    void setError(const QString& text);
    void removeRecipient(const QString& email);
    void looked(const QString& email, std::optional<Account::Recipient> found, const QString& failure);
    void sent(std::optional<ShareResult> result, const QString& failure);
    // Runs on the account, so that it goes on when the sheet has closed.
    static Task<void> lookupTask(Account& account, QPointer<ShareComposeSheet> sheet, QString email);
    static Task<void> sendTask(Account& account, QPointer<ShareComposeSheet> sheet, ShareItem item,
                               QSet<QString> keep, std::vector<AccountDeviceKey> recipients, bool link,
                               qint64 expires, std::optional<qint64> maxViews, bool requireLogin);

    ShareDraft draft_;
    Account& account_;

    QSet<QString> keep_;
    bool link_ = false;
    std::vector<Account::Recipient> people_;
    qint64 expires_ = 604800;
    bool limitViews_ = false;
    int maxViews_ = 1;
    bool requireLogin_ = true;
    bool working_ = false;
    QString error_;
    std::optional<ShareResult> result_;
    std::optional<std::vector<ScrubFinding>> findings_;

    AccountViewParts::PageColumn* pages_ = nullptr;
    QWidget* signInPage_ = nullptr;
    QWidget* composePage_ = nullptr;
    QWidget* donePage_ = nullptr;
    AccountAuthForm* authForm_ = nullptr;
    QWidget* findingsBox_ = nullptr;
    QListWidget* findingsList_ = nullptr;
    SegmentedPills* modes_ = nullptr;
    QWidget* linkRows_ = nullptr;
    QWidget* peopleRows_ = nullptr;
    QCheckBox* requireLoginSwitch_ = nullptr;
    GlassField* address_ = nullptr;
    StyledButton* addButton_ = nullptr;
    QWidget* recipients_ = nullptr;
    QVBoxLayout* recipientsLayout_ = nullptr;
    QComboBox* expiry_ = nullptr;
    QCheckBox* limit_ = nullptr;
    QSpinBox* stepper_ = nullptr;
    QLabel* errorLine_ = nullptr;
    Spinner* spinner_ = nullptr;
    StyledButton* sendButton_ = nullptr;
    StyledButton* closeButton_ = nullptr;
    QLabel* doneTitle_ = nullptr;
    QLabel* doneIcon_ = nullptr;
    QPlainTextEdit* linkText_ = nullptr;
    QWidget* linkRow_ = nullptr;
    StyledButton* copyButton_ = nullptr;
    QLabel* peopleNote_ = nullptr;
    QLabel* expiryLine_ = nullptr;

    // Last: the scrub for the findings list ends with the sheet.
    TaskScope tasks_;
};

// Shows the compose sheet over `window` while there is a draft, a
// new sheet for each draft id, and clears the draft when the sheet closes.
class ShareComposePresenter : public QObject {
    Q_OBJECT
public:
    ShareComposePresenter(Account& account, ShareDrafts& drafts, QWidget* window);
    ShareComposeSheet* sheet() const { return sheet_; }

private:
    void follow();

    Account& account_;
    ShareDrafts& drafts_;
    QWidget* window_;
    QPointer<ShareComposeSheet> sheet_;
};

} // namespace mirelto
