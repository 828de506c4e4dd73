#pragma once

#include "guide/ArtLibrary.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace mirelto {

// One built-in illustration, `width` points wide and three quarters as high.
// While something in it moves and it is on screen it redraws at most 30
// times a second; with reduce motion on it shows the frame at time 0 once.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Runs of elements that never move, drawn once into pictures; the moving
    // ones between them are drawn every frame.
    struct Layer {
        QImage still;
        const ArtElement* moving = nullptr;
    };
    void buildLayers();

public:
    // Redraws what moves; called by the shared frame clock.
    void tick();

private:
    QString name_;
    double width_;
    const std::vector<ArtElement>& elements_;
    bool animated_ = false;
    bool ticking_ = false;
    std::vector<Layer> layers_;
    qreal layersRatio_ = 0;
};

} // namespace mirelto
