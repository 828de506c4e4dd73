#pragma once

#include "e2e/TestRun.h"
#include "e2e/views/TestBinding.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QSet>

#include <optional>
#include <vector>


namespace mirelto {

class AppStore;
class FrameUpdate;
class StepRow;
class TestCenter;

// The steps of the edited test as cards. A row is built when it first
// scrolls into view, only the open row has a form, and at most one is open;
// a run's step signals redraw just the row of that step, at most once per
// frame with the step's latest result.
class StepList : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int spacing = 8;
    static constexpr int rowsPerTurn = 2;

    StepList(AppStore* store, TestCenter& center, TestBinding test, QWidget* parent = nullptr);

    // The open row, by position.
    std::optional<int> open() const;
    void setOpen(std::optional<int> index);
    // The row at `index` when it has been built.
    StepRow* row(int index) const;
    int count() const { return int(slots_.size()); }
    int built() const;
    // Reads the test again now instead of on the next turn.
    void reload();
    // Room around the rows, inside the scrolling area's edge.
    void setPadding(int padding) { setViewportMargins(padding, padding, padding, padding); }
    // What stands below the last row (the editor's empty text and menu).
    void setFooter(QWidget* footer);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleReload();
    void rebuild(const E2ETest& test);
    void buildVisible();
    // Places the built rows under each other by the heights known so far.
    void place();
    void schedulePlace();
    int measure(StepRow* row) const;
    StepRow* build(int index);
    std::optional<StepResult> resultFor(const QString& stepID) const;
    void stepChanged(const QString& testID, int index);
    void showSteps();
    void runsChanged();

    QPointer<AppStore> store_;
    TestCenter& center_;
    TestBinding test_;
    QString testID_;
    QStringList ids_;
    QWidget* content_ = nullptr;
    // The row per step once built; rows out of view so far are only a height.
    std::vector<StepRow*> slots_;
    std::vector<int> heights_;
    bool placePending_ = false;
    QWidget* footer_ = nullptr;
    QHash<QString, int> byID_;
    std::optional<QString> open_;
    bool reloadPending_ = false;
    // Steps of the shown run whose result changed since the last frame.
    QSet<int> changedSteps_;
    FrameUpdate* stepsFrame_ = nullptr;
};

} // namespace mirelto
