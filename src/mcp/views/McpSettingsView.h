#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace mirelto {

class McpService;
class SegmentedPills;
class StyledButton;

// The "AI agents" settings page: switches and configures the MCP server,
// shows and regenerates its token, offers setup recipes for agents, lists the
// tools and the call log. It owns no settings: every control reads or writes
// the service and redraws on its change signals.
class McpSettingsView : public QWidget {
    Q_OBJECT
public:
    // Runs `action` after `ms`; the page's copy marker uses it, tests replace it.
    using Scheduler = std::function<void(int ms, std::function<void()> action)>;

    explicit McpSettingsView(McpService& service, QWidget* parent = nullptr);

    void setScheduler(Scheduler scheduler) { schedule_ = std::move(scheduler); }

    // The status line's colour and text, in the order the page tests them.
    std::pair<QColor, QString> statusText() const;
    // Puts the text on the clipboard and marks `key` ("token" or "cmd") as
    // copied for 1.2 s; a later copy of the same key does not extend it.
    void copy(const QString& text, const QString& key);
    // The token as shown: 4 characters, 20 "•", 4 characters unless shown whole.
    QString shownToken() const;
    // The selected recipe's text as the box shows it.
    QString shownRecipe() const;
    QString copiedKey() const { return copied_; }
    bool tokenShown() const { return showToken_; }
    // Submits the port field (Return).
    void submitPort();

    static constexpr int copyMarkerMs = 1200;
    static constexpr int historyRows = 100;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshHistory();
    void refreshCopyButtons();

    McpService& service_;
    Scheduler schedule_;
    bool showToken_ = false;
    QString tab_ = QStringLiteral("claude");
    QString copied_;

    QCheckBox* enabled_ = nullptr;
    QWidget* statusDot_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLabel* token_ = nullptr;
    StyledButton* eye_ = nullptr;
    StyledButton* copyToken_ = nullptr;
    StyledButton* regenerate_ = nullptr;
    QCheckBox* redact_ = nullptr;
    SegmentedPills* recipes_ = nullptr;
    StyledButton* copyRecipe_ = nullptr;
    QLabel* recipeBox_ = nullptr;
    QLabel* recipeHint_ = nullptr;
    StyledButton* clear_ = nullptr;
    QLabel* emptyHistory_ = nullptr;
    QWidget* historyList_ = nullptr;
    QVBoxLayout* historyRows_ = nullptr;
};

} // namespace mirelto
