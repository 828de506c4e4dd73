#pragma once

#include <QAbstractButton>
#include <QBrush>

#include <functional>

namespace mirelto {

// A round colour sample, with a ring around it when it is the selected one.
// The widget leaves room for the ring around its 22-point circle.
class Swatch : public QAbstractButton {
    Q_OBJECT
public:
    // The fill for the circle's rectangle, asked at every paint.
    using Fill = std::function<QBrush(const QRectF&)>;

    Swatch(Fill fill, bool on, QWidget* parent = nullptr);

    bool on() const { return on_; }
    void setOn(bool on);

    static constexpr double kDiameter = 22;
    // Room on each side for the 2-point ring 3 points outside the circle.
    static constexpr double kMargin = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Whether the swatch is on is decided by its owner.
    void nextCheckState() override {}

private:
    Fill fill_;
    bool on_;
};

} // namespace mirelto
