#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace mirelto {

// The strip between the request list and the inspector: dragging it sets
// the inspector's width, wider to the left, kept within 300 to 760.
class InspectorHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 10;
    static constexpr double kMin = 300;
    static constexpr double kMax = 760;

    InspectorHandle(std::function<double()> width, std::function<void(double)> setWidth, QWidget* parent = nullptr);

    // The width for a drag that started at `start` and moved `dx` to the right.
    static double dragged(double start, double dx);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<double()> width_;
    std::function<void(double)> setWidth_;
    // The inspector width and the pointer's x when the drag began.
    std::optional<double> dragStart_;
    double pressX_ = 0;
};

} // namespace mirelto
