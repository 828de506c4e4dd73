#pragma once

#include "realtime/RealtimeRecords.h"
#include "api/views/HeadersPopover.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class QCheckBox;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;

namespace mirelto {

class AppStore;
class BodyView;
class CodeBox;
class EmptyState;
class FilterBar;
class GlassIconMenu;
class KeptSelection;
class RealtimeClient;
class RealtimeLogModel;
class SegmentedPills;
class StatusDot;
class StyledButton;
class ThemedLabel;
class TurnCoalescer;

// The WebSocket and event-stream page: the connection toolbar, the log with
// its filters, the detail of one message, and for WebSocket the composer
// with its snippets. Everything that lasts lives in the client; the page's
// own state starts afresh with every page.
class RealtimeView : public QWidget {
    Q_OBJECT
public:
    RealtimeView(RealtimeClient& client, AppStore& store, QWidget* parent = nullptr);
    ~RealtimeView() override;

    // Disconnects while a connection is open or being made; otherwise
    // connects with the API client's active environment as it is now.
    void toggleConnection();

    // The page's own state.
    QString filter() const;
    void setFilter(const QString& text);
    int direction() const;
    void setDirection(int direction);
    bool follow() const { return follow_; }
    void setFollow(bool on);
    std::optional<QUuid> selected() const;
    void select(const QUuid& id);
    bool showHeaders() const { return showHeaders_; }
    void setShowHeaders(bool on);
    bool showSnippet() const { return showSnippet_; }
    const QString& snippetName() const { return snippetName_; }
    void setSnippetName(const QString& name);
    void openSnippetSheet();
    void saveSnippet();
    void clearLog();

    // The message the detail pane shows, from the whole log.
    const RealtimeMessage* detailMessage() const;

    // Parts, for the tests.
    SegmentedPills* protocolPills() const { return protoPills_; }
    QLineEdit* addressField() const { return address_; }
    StyledButton* headersButton() const { return headersButton_; }
    QFrame* headersPopover() const { return popover_; }
    QCheckBox* autoReconnectBox() const { return autoReconnect_; }
    StatusDot* statusDot() const { return statusDot_; }
    QLabel* statusLabel() const;
    StyledButton* connectButton() const { return connectButton_; }
    FilterBar* filterBar() const { return filterBar_; }
    SegmentedPills* directionPills() const { return directionPills_; }
    QCheckBox* followBox() const { return followBox_; }
    StyledButton* clearButton() const { return clearButton_; }
    QListView* logList() const { return list_; }
    RealtimeLogModel* logModel() const { return model_; }
    // What the log area shows now: the list or one of the two empty states.
    QWidget* logShown() const;
    EmptyState* noMessages() const { return noMessages_; }
    EmptyState* noMatch() const { return noMatch_; }
    QWidget* composer() const { return composer_; }
    GlassIconMenu* snippetsMenu() const { return snippetsButton_; }
    // The snippets menu as it would open now.
    QMenu* buildSnippetsMenu();
    CodeBox* draftBox() const { return draftBox_; }
    StyledButton* sendButton() const { return sendButton_; }
    QWidget* detailShown() const;
    QWidget* detailPane() const { return detail_; }
    BodyView* bodyView() const { return body_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    // The tags of the detail header, in order.
    QStringList detailTags() const;
    QDialog* snippetSheet() const { return sheet_; }
    QLineEdit* snippetField() const { return snippetField_; }
    // The menu of one row of the log.
    QMenu* rowMenu(int row, QWidget* parent);

private:
    QWidget* buildToolbar();
    QWidget* buildLog();
    QWidget* buildComposer();
    QWidget* buildDetail();
    void buildSheet();
    void fillSnippetsMenu(QMenu* menu);
    void refreshForm();
    void refreshState();
    void refreshHeaders();
    void refreshLogShown();
    void refreshDetail();
    void followLog();

    RealtimeClient& client_;
    AppStore& store_;
    bool follow_ = true;
    bool showHeaders_ = false;
    bool showSnippet_ = false;
    QString snippetName_;
    // The newest entry seen by the follow step.
    std::optional<QUuid> lastSeen_;
    std::optional<QUuid> shownDetail_;

    RealtimeLogModel* model_ = nullptr;
    SegmentedPills* protoPills_ = nullptr;
    QLineEdit* address_ = nullptr;
    StyledButton* headersButton_ = nullptr;
    HeadersPopover* popover_ = nullptr;
    QCheckBox* autoReconnect_ = nullptr;
    StatusDot* statusDot_ = nullptr;
    ThemedLabel* statusText_ = nullptr;
    StyledButton* connectButton_ = nullptr;
    FilterBar* filterBar_ = nullptr;
    SegmentedPills* directionPills_ = nullptr;
    QCheckBox* followBox_ = nullptr;
    StyledButton* clearButton_ = nullptr;
    QStackedWidget* logStack_ = nullptr;
    EmptyState* noMessages_ = nullptr;
    EmptyState* noMatch_ = nullptr;
    QListView* list_ = nullptr;
    KeptSelection* selection_ = nullptr;
    TurnCoalescer* followLater_ = nullptr;
    QWidget* composer_ = nullptr;
    GlassIconMenu* snippetsButton_ = nullptr;
    CodeBox* draftBox_ = nullptr;
    StyledButton* sendButton_ = nullptr;
    QStackedWidget* detailStack_ = nullptr;
    QWidget* detail_ = nullptr;
    QLabel* arrow_ = nullptr;
    QHBoxLayout* tags_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    BodyView* body_ = nullptr;
    QDialog* sheet_ = nullptr;
    QLineEdit* snippetField_ = nullptr;
};

} // namespace mirelto
