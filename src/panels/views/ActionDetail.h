#pragma once

#include "store/EventRecords.h"

#include <QWidget>

class QListView;
class QStackedWidget;

namespace mirelto {

class ActionChangesModel;
class JSONTreeView;
class SectionLabel;

// One state action: its payload as a tree and the paths it changed, each
// with the start of its old and new value. The changes are a list model
// drawn as they come into view, so an action of thousands stays quick.
class ActionDetail : public QWidget {
    Q_OBJECT
public:
    explicit ActionDetail(QWidget* parent = nullptr);

    void setAction(const StateAction& action);
    const StateAction& action() const { return action_; }

    JSONTreeView* tree() const { return tree_; }
    ActionChangesModel* changes() const { return changes_; }
    QListView* changesList() const { return list_; }
    QString changesTitle() const;
    bool showsNoChange() const;

private:
    StateAction action_;
    JSONTreeView* tree_;
    SectionLabel* changesLabel_;
    QStackedWidget* changesStack_;
    ActionChangesModel* changes_;
    QListView* list_;
};

} // namespace mirelto
