#pragma once

#include "ui/views/SurfaceFrame.h"

namespace mirelto {

// A padded card whose corners follow the user's corner-radius setting; the
// caller sets its layout, whose margins are the padding.
class Card : public SurfaceFrame {
    Q_OBJECT
public:
    explicit Card(double padding = 14, QWidget* parent = nullptr);
    double padding() const { return padding_; }
    // Gives `layout` the card's padding and installs it.
    void setContent(QLayout* layout);

protected:
    void paintSurface(QPainter& painter, const QRectF& rect) override;
    void paintRim(QPainter& painter, const QRectF& rect) override;

private:
    double padding_;
};

} // namespace mirelto
