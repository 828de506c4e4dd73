#pragma once

#include "e2e/E2ETest.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace mirelto {

class AddStepMenu;
class AppStore;
class FrameUpdate;
class GlassIconMenu;
class GuideCenter;
class IdleHintsModifier;
class RunSummary;
class StepList;
class StyledButton;
class TestCenter;

// The pane of one test: name, "Continue after failure", its menu and Run or
// Stop; the draft's banner; the latest run's summary; the steps and "Add
// step". Every change writes the whole test to the test centre at once.
class TestEditorView : public QWidget {
    Q_OBJECT
public:
    static inline const QString hintContext = QStringLiteral("test.editor");

    TestEditorView(AppStore* store, TestCenter& center, QString testID, QWidget* parent = nullptr);
    TestEditorView(AppStore* store, TestCenter& center, QString testID, GuideCenter& guide, QWidget* parent = nullptr);
    ~TestEditorView() override;

    const QString& testID() const { return testID_; }
    // The shown test: the store's, else a blank one that nothing keeps.
    E2ETest test() const;
    bool isDraft() const;

    // Appends a step of the kind and opens it.
    void addStep(TestStep::Kind kind);
    // The header's menu as it would open now.
    QStringList menuItems() const;

    QLineEdit* nameField() const { return name_; }
    QCheckBox* continueBox() const { return continue_; }
    StyledButton* runButton() const { return run_; }
    StyledButton* stopButton() const { return stop_; }
    QWidget* banner() const { return banner_; }
    RunSummary* summary() const { return summary_; }
    StepList* steps() const { return steps_; }
    QLabel* emptyText() const { return empty_; }
    AddStepMenu* addMenu() const { return add_; }
    GlassIconMenu* menuButton() const { return menu_; }

private:
    void refresh();
    void refreshRun();
    void refreshButtons();
    void offerHints();
    void fillMenu();

    QPointer<AppStore> store_;
    TestCenter& center_;
    GuideCenter& guide_;
    IdleHintsModifier* hints_ = nullptr;
    QString testID_;
    E2ETest blank_;
    QLineEdit* name_ = nullptr;
    QCheckBox* continue_ = nullptr;
    GlassIconMenu* menu_ = nullptr;
    StyledButton* run_ = nullptr;
    StyledButton* stop_ = nullptr;
    QWidget* banner_ = nullptr;
    RunSummary* summary_ = nullptr;
    StepList* steps_ = nullptr;
    QLabel* empty_ = nullptr;
    AddStepMenu* add_ = nullptr;
    // The summary follows a run's steps at most once per frame.
    FrameUpdate* runFrame_ = nullptr;
};

} // namespace mirelto
