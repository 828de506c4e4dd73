#pragma once

#include "ui/views/SurfaceFrame.h"

namespace mirelto {

// A recessed well for content embedded in a card: darker than the card on
// dark palettes, brighter on light ones; no gloss, no shadow.
class InsetBox : public SurfaceFrame {
    Q_OBJECT
public:
    explicit InsetBox(double radius = 10, QWidget* parent = nullptr);
    double radius() const { return radius_; }

protected:
    void paintSurface(QPainter& painter, const QRectF& rect) override;
    void paintRim(QPainter& painter, const QRectF& rect) override;

private:
    double radius_;
};

} // namespace mirelto
