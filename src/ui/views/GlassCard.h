#pragma once

#include "ui/views/SurfaceFrame.h"

#include <QPointer>

namespace mirelto {

namespace detail {
class CardShadow;
}

// The card surface of panels and pages: a faint vertical gradient, a rim and
// a gloss rim, and a soft drop shadow when `shadow` is set.
class GlassCard : public SurfaceFrame {
    Q_OBJECT
public:
    explicit GlassCard(double radius = 14, bool shadow = true, QWidget* parent = nullptr);
    ~GlassCard() override;

    double radius() const { return radius_; }
    bool shadow() const { return shadow_; }
    // The colour of the drop shadow as the palette gives it now (clear
    // without a shadow).
    QColor shadowColor() const;

protected:
    void paintSurface(QPainter& painter, const QRectF& rect) override;
    void paintRim(QPainter& painter, const QRectF& rect) override;
    bool event(QEvent* event) override;

private:
    double radius_;
    bool shadow_;
    // A sibling: the parent may delete it first.
    QPointer<detail::CardShadow> shadowWidget_;
};

} // namespace mirelto
