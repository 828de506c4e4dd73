#pragma once

#include "db/DBModels.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace mirelto {

class CodeBox;
class CodeTextController;
class DBGrid;
class DBSession;
class DBWorkspace;
class EmptyState;
class SegmentedPills;
class Spinner;
class StyledButton;
class ThemedLabel;

// The main area while a session is open: the connection's header with
// Disconnect, the editor with Run, and below a divider the run error, one
// pill per result with the grid of the one picked, or an empty state.
class DBSessionView : public QWidget {
    Q_OBJECT
public:
    enum class Shows { error, results, empty };

    DBSessionView(DBSession& session, DBWorkspace& workspace, QWidget* parent = nullptr);

    static QString kindIcon(DBKind kind);
    // #6FF0FF under the default accent, else the accent.
    static QColor kindTint();
    static QString placeholder(DBKind kind);

    // What the Run button and Ctrl+Return do.
    void runAction();
    // The text that runAction hands on: the selection, or the whole editor.
    QString textToRun() const;

    Shows shows() const;
    int resultIndex() const { return resultIndex_; }
    void setResultIndex(int index);
    CodeBox* editor() const { return editor_; }
    CodeTextController* controller() const { return controller_; }
    StyledButton* runButton() const { return run_; }
    StyledButton* disconnectButton() const { return disconnect_; }
    Spinner* spinner() const { return spinner_; }
    ThemedLabel* duration() const { return duration_; }
    ThemedLabel* errorLabel() const { return error_; }
    SegmentedPills* pills() const { return pills_; }
    DBGrid* grid() const { return grid_; }
    EmptyState* emptyState() const { return empty_; }

private:
    void showControls();
    void showResults();
    void showGrid();

    DBSession& session_;
    DBWorkspace& workspace_;
    int resultIndex_ = 0;
    CodeTextController* controller_;
    CodeBox* editor_;
    StyledButton* disconnect_;
    StyledButton* run_;
    Spinner* spinner_;
    ThemedLabel* duration_;
    QStackedWidget* stack_;
    ThemedLabel* error_;
    QWidget* resultsPage_;
    QVBoxLayout* resultsColumn_;
    QScrollArea* pillStrip_;
    SegmentedPills* pills_ = nullptr;
    DBGrid* grid_ = nullptr;
    EmptyState* empty_ = nullptr;
    QWidget* emptyHolder_;
};

} // namespace mirelto
