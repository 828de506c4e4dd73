#pragma once

#include "app/views/AppMenus.h"
#include "network/NetRule.h"
#include "network/RequestActions.h"
#include "store/EventRecords.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QStackedWidget;

namespace mirelto {

class AppStore;
class ComposeSheet;
class EmptyNote;
class GlassCard;
class InspectorHandle;
class NetFilterBar;
class NetHeaderRow;
class NetInspector;
class RuleEditorSheet;
class ShareImageSheet;
class NetTableView;
class RequestTableModel;
class StyledButton;
class ToolHeader;

// The network page: its own header with the filters and the toolbar
// actions, the request table, and the inspector pane beside it. The
// selection is a request id; filters, sorting and drops never clear it.
class NetworkView : public QWidget {
    Q_OBJECT
public:
    NetworkView(AppStore& store, MenuCommands commands = {}, QWidget* parent = nullptr);
    ~NetworkView() override;

    static constexpr double kInspectorWidth = 420;
    // The pane's width while no request is inspected.
    static constexpr double kIdleWidth = 240;

    RequestTableModel& model() const { return *model_; }
    ToolHeader* header() const { return header_; }
    NetFilterBar* filterBar() const { return filters_; }
    NetHeaderRow* headerRow() const { return headerRow_; }
    NetTableView* table() const { return table_; }
    StyledButton* inspectorButton() const { return inspectorButton_; }
    StyledButton* harButton() const { return har_; }
    GlassCard* listCard() const { return listCard_; }
    GlassCard* inspectorPane() const { return inspector_; }
    InspectorHandle* resizeHandle() const { return handle_; }
    // The note shown in place of the table, or null while the table shows.
    EmptyNote* emptyNote() const;

    const std::optional<QString>& selection() const { return selection_; }
    void select(const std::optional<QString>& id);
    // The selected request, looked up in the whole store; null without one.
    const NetEntry* inspected() const;

    bool inspectorShown() const { return showInspector_; }
    void setInspectorShown(bool shown);
    double inspectorWidth() const { return inspectorWidth_; }
    void setInspectorWidth(double width);

    // The arrow keys: -1 up, +1 down.
    void move(int step);
    // Shows the request another page asked for, with the filters cleared.
    void reveal();

    // How "HAR" saves the shown requests; the save dialog unless a test sets it.
    using HarSaver = std::function<void(QWidget* parent, const std::vector<NetEntry>& entries)>;
    void setHarSaver(HarSaver saver) { harSaver_ = std::move(saver); }

    // The inspector of the selected request; made with the first selection.
    NetInspector* inspector() const { return netInspector_; }
    // The request menu of a captured request.
    QMenu* requestMenu(const NetEntry& entry, QWidget* parent);

    // The drafts the request menu and the inspector hand over, each shown
    // as one sheet until it closes.
    const std::optional<ComposeDraft>& composeDraft() const { return compose_; }
    const std::optional<NetRule>& ruleDraft() const { return ruleDraft_; }
    const std::optional<ShareTarget>& shareTarget() const { return share_; }
    ComposeSheet* composeSheet() const { return composeSheet_; }
    RuleEditorSheet* ruleEditor() const { return ruleEditor_; }
    ShareImageSheet* shareSheet() const { return shareSheet_; }
    void setComposeDraft(const ComposeDraft& draft);
    void setRuleDraft(const NetRule& rule);
    void setShareTarget(const ShareTarget& target);

Q_SIGNALS:
    void selectionChanged();
    // A request's card sheet opened or closed.
    void shareTargetChanged();
    // The request menu of a row is wanted (right click or the Menu key).
    void requestMenuRequested(const QString& id, const QPoint& globalPos);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshContent();
    void refreshInspector();
    void layoutInspector();

    AppStore& store_;
    RequestTableModel* model_;
    ToolHeader* header_;
    NetFilterBar* filters_;
    StyledButton* inspectorButton_;
    StyledButton* har_;
    GlassCard* listCard_;
    NetHeaderRow* headerRow_;
    QStackedWidget* content_;
    NetTableView* table_;
    EmptyNote* noRequests_;
    EmptyNote* noMatches_;
    InspectorHandle* handle_;
    GlassCard* inspector_;
    QWidget* inspectorContent_ = nullptr;
    NetInspector* netInspector_ = nullptr;
    EmptyNote* selectNote_ = nullptr;
    std::optional<ComposeDraft> compose_;
    std::optional<NetRule> ruleDraft_;
    std::optional<ShareTarget> share_;
    ComposeSheet* composeSheet_ = nullptr;
    RuleEditorSheet* ruleEditor_ = nullptr;
    ShareImageSheet* shareSheet_ = nullptr;
    std::optional<QString> inspectorShows_;
    bool inspectorFound_ = false;

    std::optional<QString> selection_;
    bool showInspector_ = true;
    double inspectorWidth_ = kInspectorWidth;
    HarSaver harSaver_;
};

} // namespace mirelto
