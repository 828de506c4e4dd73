#pragma once

#include "ui/views/SurfaceFrame.h"

namespace mirelto {

// The glass plate under a small control (a chip, a menu label), off or on.
class GlassControl : public SurfaceFrame {
    Q_OBJECT
public:
    explicit GlassControl(double radius = 10, bool on = false, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);

protected:
    void paintSurface(QPainter& painter, const QRectF& rect) override;
    void paintRim(QPainter& painter, const QRectF& rect) override;

private:
    double radius_;
    bool on_;
};

} // namespace mirelto
