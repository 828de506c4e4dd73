#pragma once

#include "e2e/TestRun.h"

#include <QWidget>

class QLabel;

namespace mirelto {

class RunStatusIcon;

// The one line above the steps that says how the latest run went: status,
// counts, device, start time and duration. Redrawn by whoever holds it when
// the run changes; it keeps no timer of its own.
class RunSummary : public QWidget {
    Q_OBJECT
public:
    explicit RunSummary(const TestRun& run, QWidget* parent = nullptr);

    void setRun(const TestRun& run);
    const TestRun& run() const { return run_; }

    static QString word(StepStatus status);
    static QColor colour(StepStatus status);
    // "3 of 5 passed", and "2 failed" (empty without failures).
    static QString counts(const TestRun& run);
    static QString failures(const TestRun& run);
    // The start time of day in the medium style: with seconds, no date.
    static QString startTime(const QDateTime& started);

    QLabel* status() const { return word_; }
    QLabel* countsLabel() const { return counts_; }
    QLabel* failedLabel() const { return failed_; }
    QLabel* deviceLabel() const { return device_; }
    QLabel* startLabel() const { return start_; }
    QLabel* durationLabel() const { return duration_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TestRun run_;
    RunStatusIcon* icon_ = nullptr;
    QLabel* word_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* failed_ = nullptr;
    QLabel* device_ = nullptr;
    QLabel* start_ = nullptr;
    QLabel* duration_ = nullptr;
};

} // namespace mirelto
