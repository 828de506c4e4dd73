#pragma once

#include "rules/NetRule.h"

#include <QWidget>

#include <optional>

class QMenu;
class QStackedWidget;

namespace mirelto {

class AppStore;
class EmptyNote;
class RuleEditorSheet;
class RulesListModel;
class RulesListView;
class ShareDrafts;
class StyledButton;

// The "rules" page: the ordered list of the user's network rules. Every
// change goes straight to the store, which saves it and sends it to the apps.
class RulesView : public QWidget {
    Q_OBJECT
public:
    explicit RulesView(AppStore& store, QWidget* parent = nullptr);
    RulesView(AppStore& store, ShareDrafts& drafts, QWidget* parent);

    RulesListModel& model() const { return *model_; }
    RulesListView* list() const { return list_; }
    EmptyNote* emptyNote() const { return empty_; }
    StyledButton* shareAllButton() const { return shareAll_; }
    StyledButton* addButton() const { return add_; }
    QMenu* addMenu() const { return addMenu_; }
    // The open editor, if any.
    RuleEditorSheet* editor() const { return editor_; }

    // Opens the editor on a copy of a rule of the list, or on a new rule.
    void edit(int row);
    void create(NetRule::Action action);
    // The row menu: Edit, Duplicate, Share securely…, Delete.
    QMenu* rowMenu(int row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openEditor(const NetRule& rule, bool isNew);
    void refresh();

    AppStore& store_;
    ShareDrafts& drafts_;
    RulesListModel* model_;
    RulesListView* list_ = nullptr;
    EmptyNote* empty_ = nullptr;
    QStackedWidget* content_ = nullptr;
    StyledButton* shareAll_ = nullptr;
    StyledButton* add_ = nullptr;
    QMenu* addMenu_ = nullptr;
    RuleEditorSheet* editor_ = nullptr;
};

} // namespace mirelto
