/*
 * Draws a separator by filling the whole widget with a faint foreground colour; the line's
 * thickness is the widget's own fixed width or height.
 */
#include "ui/views/GlassDivider.h"

#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QPainter>

namespace mirelto {

GlassDivider::GlassDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

GlassDivider::GlassDivider(Qt::Orientation orientation, double opacity, QWidget* parent)
    : GlassDivider(parent)
{
    opacity_ = opacity;
    if (orientation == Qt::Vertical) {
        // The delegated constructor has fixed the height at 1, so both limits are released before
        // the line can stretch upright.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void GlassDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), GlassPaint::alpha(Theme::fg(), (GlassPaint::dark() ? 0.07 : 0.08) * opacity_));
}

} // namespace mirelto
