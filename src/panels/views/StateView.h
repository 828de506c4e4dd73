#pragma once

#include "json/JSONValue.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QStackedWidget;

namespace mirelto {

class ActionsView;
class AppStore;
class JSONTreeView;
class SegmentedPills;
class StyledButton;
class ThemedLabel;
class TurnCoalescer;

// The state page: one store of the focused app at a time, as a tree that
// keeps what the user opened across new snapshots of that store, or its
// actions with the dispatch editor. New snapshots are applied at most once
// per event-loop turn, however often the app patches.
class StateView : public QWidget {
    Q_OBJECT
public:
    explicit StateView(AppStore& store, QWidget* parent = nullptr);

    // The focused app's store names, in code-point order.
    const QStringList& names() const { return names_; }
    // The store shown: the picked one while it exists, else the first.
    std::optional<QString> current() const { return current_; }
    std::optional<QString> selected() const { return selected_; }
    void pick(const QString& name);
    int mode() const { return mode_; }
    void setMode(int mode);

    QComboBox* chooser() const { return chooser_; }
    ThemedLabel* singleName() const { return single_; }
    SegmentedPills* tabs() const { return tabs_; }
    StyledButton* copyButton() const { return copy_; }
    StyledButton* refreshButton() const { return refresh_; }
    JSONTreeView* tree() const { return tree_; }
    // The Actions tab's page while it is shown.
    ActionsView* actions() const { return actions_; }
    bool showsEmptyNote() const;
    // Whether a store update waits for the next turn.
    bool updatePending() const;

    void copyJSON() const;
    void askForState();

private:
    void update();

    AppStore& store_;
    QStringList names_;
    std::optional<QString> selected_;
    std::optional<QString> current_;
    std::optional<QString> treeStore_;
    int mode_ = 0;
    QComboBox* chooser_;
    ThemedLabel* single_;
    SegmentedPills* tabs_;
    StyledButton* copy_;
    StyledButton* refresh_;
    QStackedWidget* content_;
    JSONTreeView* tree_;
    QWidget* actionsSlot_;
    ActionsView* actions_ = nullptr;
    TurnCoalescer* later_;
};

} // namespace mirelto
