#pragma once

#include "api/StepStatus.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace mirelto {

// Where one step of one run stands, and what it found.
struct StepResult {
    // The id of the step it reports.
    QString id;
    StepStatus status = StepStatus::pending;
    // How long the step took, with fractions.
    double ms = 0;
    QString message;
    QString expected;
    QString actual;
    // The captured request a request wait matched.
    std::optional<QString> requestID;

    friend bool operator==(const StepResult&, const StepResult&) = default;
};

// One run of one test; in memory only.
struct TestRun {
    QUuid id;
    QString testID;
    // The test's name and the device's title when the run started.
    QString name;
    QString device;
    QDateTime started;
    std::optional<QDateTime> finished;
    // One per step, in step order.
    std::vector<StepResult> results;

    // Running until finished; then failed when a step failed, else passed.
    StepStatus status() const;
    int passed() const;
    int failed() const;

    friend bool operator==(const TestRun&, const TestRun&) = default;
};

} // namespace mirelto
