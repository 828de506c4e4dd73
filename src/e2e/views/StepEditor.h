#pragma once

#include "e2e/views/TestBinding.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace mirelto {

class AppStore;
class CodeEditor;
class GlassField;
class WholeNumberField;

// The form of one step: the fields its kind uses, each written into the step
// through the binding as it is edited. Three menus offer what the focused
// app reported: its testIDs, screens and commands.
class StepEditor : public QWidget {
    Q_OBJECT
public:
    // Beyond this many testIDs the menu holds one scrolling list of them.
    static constexpr qsizetype menuItems = 200;

    StepEditor(AppStore* store, StepBinding step, QWidget* parent = nullptr);

    // The menus as they would open now; for tests and for the buttons.
    std::unique_ptr<QMenu> testIDMenu();
    std::unique_ptr<QMenu> screenMenu();
    std::unique_ptr<QMenu> commandMenu();

    // Found by object name: "url", "method", "status", "delay", "body",
    // "name", "arg", "testID", "text", "submit", "ms", "timeout",
    // "expectStatus", "expectStatusValue", "any", "path", "op", "value",
    // "level", "addCheck", "plainHint", "screenMenu", "commandMenu",
    // "testIDMenu", "refreshLayout"; check lines "check:<id>" with children
    // "target", "path", "op", "value", "remove".
    QWidget* control(const QString& name) const;

private:
    void build();
    QWidget* row(const QString& label, QWidget* content);
    QWidget* group(std::initializer_list<QWidget*> items);
    GlassField* field(const QString& name, const QString& placeholder, QString TestStep::*member);
    WholeNumberField* number(const QString& name, qint64 TestStep::*member);
    QLabel* hint(const QString& text);
    QComboBox* opPicker(const QString& name, CheckOp current, std::function<void(CheckOp)> write);
    QWidget* methodURL();
    QWidget* testIDRow();
    QWidget* timeoutRow();
    QToolButton* listMenu(const QString& name, const QString& tooltip, std::function<std::unique_ptr<QMenu>()> make);
    QWidget* statusRow();
    QWidget* checksRow();
    void rebuildChecks();
    void refreshMenus();
    void chooseTestID(const QString& id);

    QPointer<AppStore> store_;
    StepBinding step_;
    QVBoxLayout* form_ = nullptr;
    QWidget* checks_ = nullptr;
    QLabel* plainHint_ = nullptr;
    QToolButton* screenButton_ = nullptr;
    QToolButton* commandButton_ = nullptr;
};

} // namespace mirelto
