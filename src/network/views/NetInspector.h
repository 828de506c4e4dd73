#pragma once

#include "network/views/RequestMenu.h"

#include <QWidget>

#include <array>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;

namespace mirelto {

class AppStore;
class BodyView;
class GlassIconMenu;
class GlassTabs;
class HeaderList;
class MetricTile;
class Pill;
class RuleBadge;
class StyledButton;
class ThemedLabel;

// The detail pane of one captured request: method, status, timing, size,
// rule, URL, GraphQL operation and error; its actions as buttons and as the
// request menu; four tiles; and the response, the request and the headers.
// One inspector stays while the selection moves, so the tab is kept; each
// body viewer starts afresh for every request.
class NetInspector : public QWidget {
    Q_OBJECT
public:
    NetInspector(AppStore& store, RequestMenu::Drafts drafts, QWidget* parent = nullptr);

    // A new request resets the body viewers; the same one, as the app
    // completes it, updates in place.
    void setEntry(const NetEntry& entry);
    const NetEntry& entry() const { return entry_; }

    int tab() const { return tab_; }
    void setTab(int tab);
    bool copied() const { return copied_; }
    // Puts the cURL text on the clipboard and shows the check mark 1.5 s.
    void copyCurl();

    QLabel* methodLabel() const;
    Pill* statusPill() const { return status_; }
    QLabel* measurementLabel() const;
    RuleBadge* ruleBadge() const { return rule_; }
    GlassIconMenu* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    QPlainTextEdit* urlView() const { return url_; }
    QWidget* operationRow() const { return operationRow_; }
    QLabel* errorLabel() const;
    StyledButton* repeatButton() const { return repeat_; }
    StyledButton* editButton() const { return edit_; }
    StyledButton* mockButton() const { return mock_; }
    StyledButton* curlButton() const { return curl_; }
    StyledButton* shareButton() const { return share_; }
    MetricTile* tile(int index) const { return tiles_[size_t(index)]; }
    GlassTabs* tabs() const { return tabs_; }
    BodyView* responseBody() const { return response_; }
    BodyView* requestBody() const { return request_; }
    HeaderList* requestHeaders() const { return requestHeaders_; }
    HeaderList* responseHeaders() const { return responseHeaders_; }
    // What the content area shows now.
    QWidget* shownContent() const;

private:
    void refresh();

    AppStore& store_;
    RequestMenu::Drafts drafts_;
    NetEntry entry_;
    bool hasEntry_ = false;
    int tab_ = 0;
    bool copied_ = false;

    ThemedLabel* method_;
    Pill* status_;
    ThemedLabel* measurement_;
    RuleBadge* rule_;
    QMenu* menu_;
    GlassIconMenu* menuButton_;
    QPlainTextEdit* url_;
    QWidget* operationRow_;
    ThemedLabel* operation_;
    ThemedLabel* error_;
    StyledButton* repeat_;
    StyledButton* edit_;
    StyledButton* mock_;
    StyledButton* curl_;
    StyledButton* share_;
    std::array<MetricTile*, 4> tiles_{};
    GlassTabs* tabs_;
    QStackedWidget* content_;
    BodyView* response_;
    BodyView* request_;
    QWidget* headers_;
    HeaderList* requestHeaders_;
    HeaderList* responseHeaders_;
};

} // namespace mirelto
