/*
 * Draws one short text centred on a rounded, faintly tinted plate and fixes its own size to that
 * text.
 */
#include "ui/views/MiniTag.h"

#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace mirelto {

MiniTag::MiniTag(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize MiniTag::sizeHint() const
{
    const QFontMetricsF fm(Theme::monoFont(10, QFont::DemiBold));
    // The 10 extra pixels are the 5 that `paintEvent` leaves free at each side, and both use the
    // same font, so they must change together. An advance of 23.4 gives 33.4, rounded up to 34.
    return {int(std::ceil(fm.horizontalAdvance(text_) + 10)), 16};
}

void MiniTag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    GlassPaint::fill(p, r, 4, GlassPaint::alpha(color_, 0.12));
    p.setFont(Theme::monoFont(10, QFont::DemiBold));
    p.setPen(color_);
    p.drawText(r.adjusted(5, 0, -5, 0), Qt::AlignCenter | Qt::TextSingleLine,
               BidiText::shown(text_, p.layoutDirection()));
}

} // namespace mirelto
