#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QSplitter;
class QStackedWidget;
class QTableView;

namespace mirelto {

class AppStore;
class CommandListModel;
class FilterBar;
class JSONTreeView;
class KeptSelection;
class PluginModel;
class SegmentedPills;
class StyledButton;
class ThemedLabel;

// The page of one app plugin: its rows of every device in view as a table
// with a filter and the selected row's tree, or the focused device's data
// snapshot as a tree; the plugin's actions; and "Clear".
class PluginView : public QWidget {
    Q_OBJECT
public:
    PluginView(AppStore& store, const QString& pluginID, QWidget* parent = nullptr);

    enum class Body { data, events, empty };

    const QString& pluginID() const { return pluginID_; }
    PluginModel* model() const { return model_; }
    CommandListModel* actions() const { return actions_; }
    QListView* actionsList() const { return actionsList_; }
    QTableView* table() const { return table_; }
    FilterBar* filterBar() const { return filter_; }
    SegmentedPills* modePicker() const { return mode_; }
    StyledButton* clearButton() const { return clear_; }
    StyledButton* copyButton() const { return copy_; }
    JSONTreeView* dataTree() const { return dataTree_; }
    JSONTreeView* rowTree() const { return rowTree_; }
    KeptSelection* selection() const { return selection_; }
    ThemedLabel* titleLabel() const { return title_; }
    Body body() const;
    bool showsRowDetail() const;
    int mode() const { return modeValue_; }

    // What an action's button does.
    void runAction(int row);

private:
    void refresh();
    void refreshSnapshot();

    AppStore& store_;
    QString pluginID_;
    PluginModel* model_;
    CommandListModel* actions_;
    int modeValue_ = 0;
    ThemedLabel* title_;
    SegmentedPills* mode_;
    StyledButton* clear_;
    QListView* actionsList_;
    QStackedWidget* body_;
    JSONTreeView* dataTree_;
    QWidget* events_;
    FilterBar* filter_;
    QLabel* count_;
    QSplitter* split_;
    QTableView* table_;
    QWidget* rowPane_;
    JSONTreeView* rowTree_;
    StyledButton* copy_;
    KeptSelection* selection_;
    std::optional<QUuid> shownRow_;
};

} // namespace mirelto
