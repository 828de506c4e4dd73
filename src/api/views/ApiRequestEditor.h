#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMenu;
class QShortcut;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace mirelto {

class ApiAuthEditor;
class ApiBodyEditor;
class ApiChecksEditor;
class ApiClient;
class ApiPairsEditor;
class ApiResponseView;
class GlassTabs;
class StyledButton;

// The right-hand pane of the API client window for one request: its name,
// the save menu of a draft, copy as cURL, the URL bar with Send or Cancel,
// the variable preview and the tabbed request pane over the response. It
// keeps no copy of the request: every edit goes to the store at once, and
// store changes update the widgets in place. The window makes a new editor
// whenever another request is selected.
class ApiRequestEditor : public QWidget {
    Q_OBJECT
public:
    ApiRequestEditor(ApiClient& client, const QString& requestId, QWidget* parent = nullptr);
    ~ApiRequestEditor() override;

    const QString& requestId() const { return requestId_; }

    // Runs `work` once `ms` milliseconds from now; tests drive it themselves.
    using Scheduler = std::function<void(int ms, std::function<void()> work)>;
    void setScheduler(Scheduler scheduler) { schedule_ = std::move(scheduler); }

    // The actions of the bar: Return, Send or Ctrl+Return, Cancel or Escape,
    // and the cURL button.
    void send();
    void sendShortcut();
    void cancel();
    void copyCurl();
    bool curlNotice() const { return copiedShown_; }

    // 0 Params, 1 Headers, 2 Body, 3 Auth, 4 Checks.
    int tab() const;
    void setTab(int tab);

    // Parts, for tests and the window.
    QLineEdit* nameField() const { return name_; }
    QLineEdit* urlField() const { return url_; }
    QToolButton* methodButton() const { return method_; }
    QWidget* saveMenuButton() const { return saveHost_; }
    QMenu* saveMenu() const { return saveMenu_; }
    StyledButton* curlButton() const { return curl_; }
    StyledButton* sendButton() const { return sendButton_; }
    StyledButton* cancelButton() const { return cancelButton_; }
    QWidget* previewRow() const { return preview_; }
    QLabel* previewIcon() const { return previewIcon_; }
    QLabel* previewText() const { return previewText_; }
    GlassTabs* tabs() const { return tabs_; }
    QSplitter* split() const { return split_; }
    ApiResponseView* responseView() const { return response_; }
    // The tab's editor, made when the tab is first shown; null before.
    ApiPairsEditor* paramsEditor() const { return params_; }
    ApiPairsEditor* headersEditor() const { return headers_; }
    ApiBodyEditor* bodyEditor() const { return body_; }
    ApiAuthEditor* authEditor() const { return auth_; }
    ApiChecksEditor* checksEditor() const { return checks_; }
    // The full text of the preview line (the shown one may be cut).
    const QString& previewFullText() const { return previewFull_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeURLBar();
    QWidget* makePreview();
    QWidget* makeRequestPane();
    void makeTab(int tab);
    void fillSaveMenu();
    void refresh();
    void refreshSending();
    void refreshPreview();
    void refreshLook();
    void showCopied(bool on);

    ApiClient& client_;
    QString requestId_;
    Scheduler schedule_;
    bool copiedShown_ = false;
    QString previewFull_;

    QLineEdit* name_;
    QWidget* saveHost_;
    QToolButton* saveButton_;
    QMenu* saveMenu_;
    StyledButton* curl_;
    QWidget* addressBox_;
    QToolButton* method_;
    QLineEdit* url_;
    QStackedWidget* sendStack_;
    StyledButton* sendButton_;
    StyledButton* cancelButton_;
    QShortcut* cancelKey_;
    QWidget* preview_;
    QLabel* previewIcon_;
    QLabel* previewText_;
    QSplitter* split_;
    GlassTabs* tabs_;
    QStackedWidget* pages_;
    std::array<QWidget*, 5> pageHosts_ {};
    ApiPairsEditor* params_ = nullptr;
    ApiPairsEditor* headers_ = nullptr;
    ApiBodyEditor* body_ = nullptr;
    ApiAuthEditor* auth_ = nullptr;
    ApiChecksEditor* checks_ = nullptr;
    QLabel* headersNote_ = nullptr;
    ApiResponseView* response_;
};

} // namespace mirelto
