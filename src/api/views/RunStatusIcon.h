#pragma once

#include "api/StepStatus.h"

#include <QColor>
#include <QWidget>

class QPainter;
class QRectF;

namespace mirelto {

// The small symbol of where a step, a run or a collection item stands. A
// running one turns a painted spinner; every spinner of the process follows
// one shared clock, so a list of a thousand rows keeps one timer.
class RunStatusIcon : public QWidget {
    Q_OBJECT
public:
    explicit RunStatusIcon(StepStatus status = StepStatus::pending, double size = 12, QWidget* parent = nullptr);
    ~RunStatusIcon() override;

    StepStatus status() const { return status_; }
    void setStatus(StepStatus status);
    double symbolSize() const { return size_; }

    // The symbol of a status that is not running, and its tint.
    static QString symbol(StepStatus status);
    static QColor tint(StepStatus status);
    // The icon drawn centred in `rect`, for delegates; a running one at the
    // shared clock's step.
    static void paint(QPainter& painter, const QRectF& rect, StepStatus status, double size, double dpr);
    // Spinners turning now; for tests.
    static int turning();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Joins or leaves the shared clock as status and visibility say.
    void follow();

    StepStatus status_;
    double size_;
};

} // namespace mirelto
