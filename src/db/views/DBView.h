#pragma once

#include "db/DBModels.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace mirelto {

class BackendEmpty;
class DBConnectionRow;
class DBConnectionSheet;
class DBHistoryList;
class DBSessionView;
class DBTreePane;
class DBWorkspace;
class GlassTabs;
class NoticeList;
class ThemedLabel;

// The database page: the side pane with the saved connections and the open
// session's tree (Explorer) or the history, and the open session's view or
// the empty state beside it. Every action goes through the workspace; the
// page keeps only which tab shows and which connection the sheet edits.
class DBView : public QWidget {
    Q_OBJECT
public:
    explicit DBView(DBWorkspace& workspace, QWidget* parent = nullptr);

    DBWorkspace& workspace() const { return workspace_; }
    // 1 is History, anything else Explorer.
    int leftTab() const { return leftTab_; }
    void setLeftTab(int tab);
    const std::optional<DBConnection>& editing() const { return editing_; }

    // Opens the sheet on a copy of the connection.
    void edit(const DBConnection& connection);
    // Asks for a file, then opens it as a SQLite connection.
    void openSQLite();
    // What a click on a tree node does: its query into the editor, then run.
    void runFromTree(const QString& query);
    // The context menu of a row: Connect, Edit…, Duplicate, Delete.
    QMenu* rowMenu(const DBConnection& connection, QWidget* parent);

    GlassTabs* tabs() const { return tabs_; }
    QToolButton* addButton() const { return add_; }
    const std::vector<DBConnectionRow*>& rows() const { return rows_; }
    ThemedLabel* noSavedNote() const { return noSaved_; }
    NoticeList* noticeLabel() const { return notice_; }
    DBTreePane* treePane() const { return tree_; }
    DBSessionView* sessionView() const { return sessionView_; }
    BackendEmpty* emptyState() const { return empty_; }
    DBHistoryList* historyList() const { return history_; }
    DBConnectionSheet* sheet() const;

private:
    QWidget* buildSide();
    QWidget* buildExplorer();
    QWidget* buildMain();
    void showRows();
    void showSession();
    void showNotice();

    DBWorkspace& workspace_;
    std::optional<DBConnection> editing_;
    int leftTab_ = 0;
    GlassTabs* tabs_;
    QStackedWidget* leftStack_;
    QWidget* explorer_;
    QToolButton* add_;
    NoticeList* notice_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsColumn_;
    std::vector<DBConnectionRow*> rows_;
    ThemedLabel* noSaved_;
    QVBoxLayout* explorerColumn_;
    QWidget* treeHolder_;
    QWidget* filler_;
    DBTreePane* tree_ = nullptr;
    DBHistoryList* history_;
    QVBoxLayout* mainColumn_;
    BackendEmpty* empty_;
    DBSessionView* sessionView_ = nullptr;
    QPointer<DBConnectionSheet> sheet_;
};

} // namespace mirelto
