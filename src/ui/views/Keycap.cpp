/*
 * Draws a key label centred on a rounded cap. sizeHint() and paintEvent() share capFont(), so the
 * label is measured in the font it is drawn in.
 */
#include "ui/views/Keycap.h"

#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace mirelto {

Keycap::Keycap(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QFont Keycap::capFont()
{
    QFont f = Theme::systemFont(11, QFont::DemiBold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QSize Keycap::sizeHint() const
{
    const QFontMetricsF fm(capFont());
    // Seven points of padding on each side, but never narrower than 22: a label 40 wide gives 54,
    // one 6 wide gives 22.
    const double w = std::max(22.0, fm.horizontalAdvance(text_) + 14);
    const double h = std::max(20.0, fm.height());
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void Keycap::paintEvent(QPaintEvent*)
{
    using namespace GlassPaint;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QColor fg = Theme::fg();
    fill(p, r, 6, alpha(fg, 0.08));
    hairline(p, r, 6, alpha(fg, 0.18));
    // The lip is translucent and lies over the cap's fill, so it darkens or lightens with the
    // foreground colour.
    fill(p, QRectF(r.left() + 2, r.bottom() - 2, r.width() - 4, 2), 6, alpha(fg, 0.12));
    p.setFont(capFont());
    p.setPen(Theme::text());
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, BidiText::shown(text_, p.layoutDirection()));
}

} // namespace mirelto
