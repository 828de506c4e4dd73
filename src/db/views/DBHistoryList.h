#pragma once

#include <QWidget>

class QListView;
class QMenu;
class QModelIndex;
class QStackedWidget;

namespace mirelto {

class DBHistoryModel;
class DBWorkspace;

// The History tab: past runs of the open session's connection (or all of
// them without a session), newest first. A click puts the text into the
// editor of the open session; nothing runs.
class DBHistoryList : public QWidget {
    Q_OBJECT
public:
    explicit DBHistoryList(DBWorkspace& workspace, QWidget* parent = nullptr);

    DBHistoryModel* model() const { return model_; }
    QListView* list() const { return list_; }
    bool showsEmptyNote() const;
    // Copy, and Delete (every entry with the row's id).
    QMenu* menuFor(const QModelIndex& index, QWidget* parent);
    void activate(const QModelIndex& index);

private:
    DBWorkspace& workspace_;
    DBHistoryModel* model_;
    QStackedWidget* stack_;
    QListView* list_;
};

} // namespace mirelto
