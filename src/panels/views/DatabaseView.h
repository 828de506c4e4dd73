#pragma once

#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace mirelto {

class AppStore;
class CodeEditor;
class DatabaseModel;
class ResultGrid;
class SidebarRow;
class StyledButton;
class ThemedLabel;
class TurnCoalescer;

// The database page: the app's declared databases with their tables and the
// queries run here on the left; the query editor, Run and the answer on the
// right. Every query runs inside the app.
class DatabaseView : public QWidget {
    Q_OBJECT
public:
    explicit DatabaseView(AppStore& store, QWidget* parent = nullptr);

    DatabaseModel* model() const { return model_; }
    bool showsEmptyState() const;
    CodeEditor* editor() const { return editor_; }
    StyledButton* runButton() const { return run_; }
    StyledButton* refreshButton() const { return refresh_; }
    ThemedLabel* shortcutLabel() const { return shortcut_; }
    ThemedLabel* realmHint() const { return realm_; }
    ThemedLabel* resultLine() const { return line_; }
    ResultGrid* grid() const { return grid_; }
    QList<SidebarRow*> databaseRows() const;
    QList<SidebarRow*> tableRows() const;
    QList<SidebarRow*> historyRows() const;
    ThemedLabel* databaseError() const { return dbError_; }
    // Whether the sidebar waits to be made again on the next turn.
    bool sidebarPending() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildSidebar();
    void refreshResult();
    void refreshToolbar();

    DatabaseModel* model_;
    QStackedWidget* stack_;
    QWidget* sidebar_;
    QVBoxLayout* sidebarColumn_;
    StyledButton* refresh_;
    ThemedLabel* dbError_ = nullptr;
    CodeEditor* editor_;
    StyledButton* run_;
    ThemedLabel* shortcut_;
    ThemedLabel* realm_;
    ThemedLabel* line_;
    ResultGrid* grid_;
    TurnCoalescer* later_;
};

} // namespace mirelto
