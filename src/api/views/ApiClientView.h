#pragma once

#include "api/ApiSharing.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QShortcut;
class QStackedWidget;
class QToolButton;

namespace mirelto {

class ApiClient;
class ApiCurlSheet;
class ApiEnvironmentsSheet;
class ApiRequestEditor;
class ApiRunSheet;
class ApiSidebar;
class ApiTestDataMenu;
class BackendEmpty;
class GlassControl;
class GlassIconMenu;
class NoticeList;
class StyledButton;

// The HTTP API client: the toolbar, the sidebar, and the editor of the
// selected request or the empty state; and its three sheets. It keeps no
// copy of the store; its own state is whether two sheets are shown.
// "Share securely…" hands the item to `share`; `sharesButton`, the caller's
// (or none), sits in the toolbar after the test-data menu.
class ApiClientView : public QWidget {
    Q_OBJECT
public:
    ApiClientView(ApiClient& client, ApiShareAction share, QWidget* sharesButton, QWidget* parent = nullptr);
    ~ApiClientView() override;

    static constexpr int minimumWidth = 960;
    static constexpr int minimumHeight = 560;
    static const QList<int>& timeouts();

    // The sheets, each made afresh when it opens.
    void showEnvironments();
    void showCurl();
    ApiEnvironmentsSheet* environmentsSheet() const;
    ApiCurlSheet* curlSheet() const;
    ApiRunSheet* runSheet() const;

    // The menus as they open.
    QMenu* importMenu() const { return importMenu_; }
    QMenu* environmentMenu() const;
    QMenu* settingsMenu() const;
    void fillEnvironmentMenu();
    void fillSettingsMenu();

    // Parts, for tests.
    StyledButton* newRequestButton() const { return newRequest_; }
    NoticeList* noticeLabel() const { return notice_; }
    ApiTestDataMenu* testDataMenu() const { return testData_; }
    QWidget* sharesButton() const { return shares_; }
    QToolButton* environmentButton() const { return environment_; }
    GlassControl* environmentPlate() const { return environmentPlate_; }
    StyledButton* environmentsButton() const { return environmentsButton_; }
    GlassIconMenu* settingsButton() const { return settings_; }
    ApiSidebar* sidebar() const { return sidebar_; }
    // The request editor shown, or null while the empty state is.
    ApiRequestEditor* editor() const { return editor_; }
    BackendEmpty* empty() const { return empty_; }

private:
    QWidget* makeToolbar();
    BackendEmpty* makeEmpty();
    void refreshContent();
    void refreshNotice();
    void refreshEnvironment();
    void followRun();

    ApiClient& client_;
    ApiShareAction share_;
    StyledButton* newRequest_;
    QMenu* importMenu_;
    NoticeList* notice_;
    ApiTestDataMenu* testData_;
    QWidget* shares_;
    GlassControl* environmentPlate_;
    QToolButton* environment_;
    QMenu* environmentMenu_;
    StyledButton* environmentsButton_;
    GlassIconMenu* settings_;
    ApiSidebar* sidebar_;
    QStackedWidget* content_;
    BackendEmpty* empty_;
    ApiRequestEditor* editor_ = nullptr;
    std::optional<QString> editorId_;
    QPointer<ApiEnvironmentsSheet> environments_;
    QPointer<ApiCurlSheet> curl_;
    QPointer<ApiRunSheet> run_;
};

} // namespace mirelto
