/*
 * Paints a translucent rounded plate with a thin rim, both at the corner radius read from the
 * settings on each paint, and gives its layout the padding as margins.
 */
#include "ui/views/Card.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QLayout>

#include <cmath>

namespace mirelto {

Card::Card(double padding, QWidget* parent) : SurfaceFrame(parent), padding_(padding)
{
    // Takes the width on offer, while the height follows the content.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Card::setContent(QLayout* layout)
{
    // Layout margins are whole pixels, so a fractional padding is rounded: 13.5 becomes 14.
    const int m = int(std::lround(padding_));
    layout->setContentsMargins(m, m, m, m);
    setLayout(layout);
}

void Card::paintSurface(QPainter& painter, const QRectF& rect)
{
    using namespace GlassPaint;
    fill(painter, rect, Theme::settings().radius(), dark() ? alpha(Theme::fg(), 0.025) : white(0.35));
}

void Card::paintRim(QPainter& painter, const QRectF& rect)
{
    using namespace GlassPaint;
    hairline(painter, rect, Theme::settings().radius(), alpha(Theme::fg(), dark() ? 0.08 : 0.10));
}

} // namespace mirelto
