#pragma once

#include <QWidget>

class QPainter;
class QRectF;
class QTimer;

namespace mirelto {

// A small indeterminate progress spinner: twelve ticks fading round a
// circle. It turns only while shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 14, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {size_, size_}; }

    // The time between two steps of the turn.
    static constexpr int interval = 80;
    // Draws the spinner at a step of its turn into `rect`, for delegates.
    static void paint(QPainter& painter, const QRectF& rect, int step);
    // The step a spinner drawn now shows.
    static int phase();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    int step_ = 0;
    QTimer* timer_;
};

} // namespace mirelto
