/*
 * Declares a dialog with sign-in, lists and preview pages, the widget that paints a preview's
 * lines, and the object that tracks such a dialog over a window. A share is opened from link text,
 * or from an id with an optional key. The opening runs as a task that holds the dialog weakly, and
 * its outcome is a share or a failure text. The store and the account are held by reference in
 * both the dialog and the presenter, so they must outlive the two.
 */
#pragma once

#include "account/Account.h"
#include "share/ShareItem.h"

#include <QDialog>
#include <QPointer>

#include <optional>

// The header names these types through pointers and references alone, so declarations are enough.
// A source file that calls into one of them has to include its full header.
class QAbstractButton;
class QLabel;
class QListView;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace mirelto {

namespace AccountViewParts {
class PageColumn;
}

class AccountAuthForm;
class AppStore;
class GlassField;
class SegmentedPills;
class ShareListModel;
class ShareRowDelegate;
class Spinner;
class StyledButton;
// Defined further down in this file; declared here because the sheet holds a pointer to it before
// that definition.
class SummaryLines;

// The window-modal sheet of what others shared with this account and what it
// shared: a share link to open, the received and sent lists, the verified
// preview of an opened share and its import into the user's work. It keeps no
// state beyond its presentation.
class SharesSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 620;
    static constexpr int sheetHeight = 520;
    static constexpr int maxSummaryLines = 300;

    SharesSheet(AppStore& store, Account& account, QWidget* parent = nullptr);
    ~SharesSheet() override;

    // The view state.
    int tab() const { return tab_; }
    // Returned by value, unlike error() and imported(): the sheet has no field of its own for the
    // link text.
    QString linkText() const;
    // Refers to the sheet's own field, so the content can change under the caller; copy it to keep
    // it.
    const std::optional<OpenedShare>& opened() const { return opened_; }
    bool working() const { return working_; }
    const QString& error() const { return error_; }
    const QString& imported() const { return imported_; }

    void openLink();
    void open(const QString& id, std::optional<QByteArray> key);
    void importItem();
    void back();

    // The parts, for tests.
    QWidget* currentPage() const;
    QWidget* signInPage() const { return signInPage_; }
    QWidget* listsPage() const { return listsPage_; }
    QWidget* previewPage() const { return previewPage_; }
    AccountAuthForm* authForm() const { return authForm_; }
    GlassField* linkField() const { return linkField_; }
    StyledButton* openLinkButton() const { return openLinkButton_; }
    SegmentedPills* tabs() const { return tabs_; }
    QListView* receivedList() const { return receivedList_; }
    QListView* sentList() const { return sentList_; }
    ShareListModel* receivedModel() const { return receivedModel_; }
    ShareListModel* sentModel() const { return sentModel_; }
    ShareRowDelegate* rowDelegate() const { return delegate_; }
    QLabel* emptyText() const { return emptyText_; }
    QLabel* errorLine() const { return errorLine_; }
    QLabel* importedLine() const { return importedLine_; }
    QLabel* senderTitle() const { return senderTitle_; }
    QLabel* senderLine() const { return senderLine_; }
    QLabel* verifiedLabel() const { return verified_; }
    QLabel* fingerprintLine() const { return fingerprint_; }
    QPlainTextEdit* hostsText() const { return hosts_; }
    SummaryLines* summary() const { return summary_; }
    QScrollArea* summaryBox() const { return summaryBox_; }
    QWidget* summaryFrame() const { return summaryFrame_; }
    QLabel* previewNote() const { return note_; }
    StyledButton* importButton() const { return importButton_; }
    StyledButton* backButton() const { return backButton_; }
    StyledButton* closeButton() const { return closeButton_; }
    Spinner* spinner() const { return spinner_; }

protected:
    // Qt sends a show event each time the dialog is shown, not once per object, so work placed
    // here runs again after a hide and show unless it is guarded.
    void showEvent(QShowEvent* event) override;
    // QDialog's own handler closes on Escape and presses the default button on Enter. A key this
    // override neither handles nor passes on loses that behaviour.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    QWidget* buildLists();
    QWidget* buildPreview();
    void refresh();
    void refreshTabs();
    void showPreview();
    void opening(std::optional<OpenedShare> share, const QString& failure);
    // Static, with the sheet behind a QPointer: when the sheet is destroyed first, the pointer
    // reads null instead of dangling. The id and key come by value, so the task does not depend on
    // the caller's variables.
    static Task<void> openTask(Account& account, QPointer<SharesSheet> sheet, QString id,
                               std::optional<QByteArray> key);

    AppStore& store_;
    Account& account_;

    int tab_ = 0;
    // Held by value, so OpenedShare must be a complete type here, unlike the widgets below.
    std::optional<OpenedShare> opened_;
    bool working_ = false;
    QString error_;
    QString imported_;
    bool appeared_ = false;

    // Plain pointers from here down own nothing by themselves. They start null, and the accessors
    // hand them out unchecked.
    AccountViewParts::PageColumn* pages_ = nullptr;
    QWidget* signInPage_ = nullptr;
    QWidget* listsPage_ = nullptr;
    QWidget* previewPage_ = nullptr;
    AccountAuthForm* authForm_ = nullptr;
    QLabel* email_ = nullptr;
    GlassField* linkField_ = nullptr;
    StyledButton* openLinkButton_ = nullptr;
    SegmentedPills* tabs_ = nullptr;
    ShareListModel* receivedModel_ = nullptr;
    ShareListModel* sentModel_ = nullptr;
    ShareRowDelegate* delegate_ = nullptr;
    QListView* receivedList_ = nullptr;
    QListView* sentList_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QLabel* errorLine_ = nullptr;
    QWidget* importedRow_ = nullptr;
    QLabel* importedLine_ = nullptr;
    QLabel* kindIcon_ = nullptr;
    QLabel* senderTitle_ = nullptr;
    QLabel* senderLine_ = nullptr;
    QLabel* verified_ = nullptr;
    QLabel* fingerprint_ = nullptr;
    QWidget* hostsRow_ = nullptr;
    QPlainTextEdit* hosts_ = nullptr;
    SummaryLines* summary_ = nullptr;
    QWidget* summaryFrame_ = nullptr;
    QScrollArea* summaryBox_ = nullptr;
    QLabel* note_ = nullptr;
    StyledButton* backButton_ = nullptr;
    StyledButton* importButton_ = nullptr;
    StyledButton* closeButton_ = nullptr;
    Spinner* spinner_ = nullptr;
};

// The summary lines of a preview, each cut to one line, drawn as they come
// into view.
class SummaryLines : public QWidget {
    Q_OBJECT
public:
    explicit SummaryLines(QWidget* parent = nullptr);
    void setLines(QStringList lines);
    const QStringList& lines() const { return lines_; }
    // A layout learns of a changed hint through updateGeometry(), not by asking again on its own.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Takes no index: one height serves the whole list, so the lines in a given area can be found
    // by division instead of a walk.
    int lineHeight() const;
    QStringList lines_;
};

// Shows the shares sheet over `window` while the account asks for it, and
// clears the request when the sheet closes.
class SharesPresenter : public QObject {
    Q_OBJECT
public:
    SharesPresenter(AppStore& store, Account& account, QWidget* window);
    SharesSheet* sheet() const { return sheet_; }

private:
    void follow();

    AppStore& store_;
    Account& account_;
    // A plain pointer, unlike sheet_, so it does not turn null when the window is destroyed.
    QWidget* window_;
    // Turns null by itself once the dialog is destroyed, so sheet() then returns null rather than
    // a stale address.
    QPointer<SharesSheet> sheet_;
};

} // namespace mirelto
