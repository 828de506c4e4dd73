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

void GlassDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), GlassPaint::alpha(Theme::fg(), GlassPaint::dark() ? 0.07 : 0.08));
}

} // namespace mirelto
