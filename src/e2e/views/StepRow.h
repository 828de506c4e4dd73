#pragma once

#include "e2e/TestRun.h"
#include "e2e/views/TestBinding.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace mirelto {

class AppStore;
class RevealBox;
class RunStatusIcon;
class StepEditor;
class StepReport;
class TestCenter;

// One step of the edited test as a card: a header with its position, status,
// kind, summary, duration, switch and chevron; the latest result's report;
// and, while open, the step's form. Every change goes through the binding.
class StepRow : public QWidget {
    Q_OBJECT
public:
    StepRow(AppStore* store, TestCenter* center, TestBinding test, int index, std::optional<StepResult> result,
            bool expanded, std::function<void(bool)> onExpand, QWidget* parent = nullptr);
    ~StepRow() override;

    int index() const { return step_.index; }
    TestStep step() const { return step_.get(); }
    const std::optional<StepResult>& result() const { return result_; }
    bool expanded() const { return expanded_; }

    // The latest result changed (a run went on).
    void setResult(std::optional<StepResult> result);
    void setExpanded(bool expanded);
    // The test changed: the header follows the step as it now stands.
    void refresh();

    // A click on the header; `command` is whether Ctrl was held.
    void click(bool command);
    void move(int offset);
    void duplicate();
    void remove();
    void reveal();
    // The context menu as it would open now.
    std::unique_ptr<QMenu> menu();

    QWidget* header() const { return header_; }
    QLabel* position() const { return position_; }
    RunStatusIcon* statusIcon() const { return icon_; }
    QLabel* summary() const;
    QAbstractButton* networkButton() const { return network_; }
    QLabel* duration() const { return duration_; }
    QAbstractButton* stepSwitch() const { return switch_; }
    StepReport* report() const { return report_; }
    StepEditor* editor() const { return editor_; }
    // The form's box while it shows, unfolds or folds away.
    RevealBox* formBox() const { return formBox_ ? formBox_ : folding_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refreshResult();
    void refreshChevron();

    QPointer<AppStore> store_;
    QPointer<TestCenter> center_;
    StepBinding step_;
    std::optional<StepResult> result_;
    bool expanded_ = false;
    std::function<void(bool)> setExpanded_;

    QVBoxLayout* stack_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* position_ = nullptr;
    RunStatusIcon* icon_ = nullptr;
    QLabel* kindIcon_ = nullptr;
    QLabel* kindTitle_ = nullptr;
    QWidget* summary_ = nullptr;
    QAbstractButton* network_ = nullptr;
    QLabel* duration_ = nullptr;
    QAbstractButton* switch_ = nullptr;
    QLabel* chevron_ = nullptr;
    QWidget* reportBox_ = nullptr;
    StepReport* report_ = nullptr;
    // The open row's form, and a closed row's form while it folds away.
    RevealBox* formBox_ = nullptr;
    RevealBox* folding_ = nullptr;
    StepEditor* editor_ = nullptr;
    TestStep::Kind kind_ = TestStep::Kind::wait;
};

} // namespace mirelto
