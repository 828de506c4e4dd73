#pragma once

#include "e2e/TestRun.h"

#include <QWidget>

class QLabel;

namespace mirelto {

class ThemedLabel;

// What one step's latest run found: its message, and for a failed step the
// expected and the actual text side by side.
class StepReport : public QWidget {
    Q_OBJECT
public:
    explicit StepReport(const StepResult& result, QWidget* parent = nullptr);

    void setResult(const StepResult& result);
    // Whether a row shows a report for this result at all.
    static bool shows(const StepResult& result);

    QLabel* message() const;
    // Null unless the columns are shown.
    QWidget* columns() const;
    QLabel* expectedTitle() const { return expectedTitle_; }
    QLabel* expectedValue() const { return expectedValue_; }
    QLabel* actualTitle() const { return actualTitle_; }
    QLabel* actualValue() const { return actualValue_; }

private:
    StepResult result_;
    ThemedLabel* message_ = nullptr;
    QWidget* columns_ = nullptr;
    QLabel* expectedTitle_ = nullptr;
    QLabel* expectedValue_ = nullptr;
    QLabel* actualTitle_ = nullptr;
    QLabel* actualValue_ = nullptr;
};

} // namespace mirelto
