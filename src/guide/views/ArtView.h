#pragma once

#include "guide/ArtFrame.h"
#include "guide/ArtLibrary.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

namespace mirelto {

// One built-in illustration, `width` points wide and three quarters as high.
// While something in it moves and it is on screen it redraws at most 30
// times a second, and only where something moved visibly; with reduce
// motion on it shows the frame at time 0 once.
class ArtView : public QWidget {
    Q_OBJECT
public:
    ArtView(const QString& name, double width, QWidget* parent = nullptr);

    QString name() const { return name_; }
    // Whether it was built to move: reduce motion off and a motion present.
    bool animated() const { return animated_; }
    bool ticking() const { return ticking_; }
    // The time between two frames, in milliseconds.
    static int interval();

    // The wall clock in seconds since 2001-01-01 00:00 UTC, so that every
    // drawing on screen moves in the same phase.
    static double now();
    // Replaces the clock of every view; none restores the wall clock.
    static void setClockForTesting(std::function<double()> clock);

    // The time the next frame is drawn at.
    double frameTime() const;

    QSize sizeHint() const override;

    ~ArtView() override;

    // Moves the drawing on to the clock's time; returns whether some of it
    // must be drawn again. Called by the shared frame clock.
    bool advance();
    // Draws what `advance` found changed into the frame; safe on another
    // thread while the main thread waits.
    void composeChanged();
    // Shows what `composeChanged` drew.
    void showChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The whole frame at the clock's time, at the screen's ratio.
    void composeAll();

    QString name_;
    double width_;
    const std::vector<ArtElement>& elements_;
    bool animated_ = false;
    bool ticking_ = false;
    std::unique_ptr<ArtFrame> frame_;
    // The drawing as the frame's elements now stand, in device pixels; null
    // until the first paint and after a palette change.
    QImage image_;
    qreal ratio_ = 0;
    ArtStyle::Colours colours_;
    QRegion changed_;
};

} // namespace mirelto
