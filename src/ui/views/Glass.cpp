/*
 * Paints the surfaces of cards, small controls and recessed wells out of the fill and hairline of
 * GlassPaint. Nothing is kept between calls: strengths follow dark() at the moment of painting, so
 * after a palette change a repaint is enough. Cards and wells come as a fill and a rim in separate
 * calls, fill first, while a control gets plate, rim and gloss in one.
 */
#include "ui/views/Glass.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace mirelto::Glass {

using namespace GlassPaint;

void cardFill(QPainter& painter, const QRectF& rect, double radius)
{
    const bool d = dark();
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, white(d ? 0.07 : 0.62));
    g.setColorAt(1, white(d ? 0.025 : 0.38));
    fill(painter, rect, radius, g);
}

void cardRims(QPainter& painter, const QRectF& rect, double radius)
{
    const bool d = dark();
    hairline(painter, rect, radius, white(d ? 0.12 : 0.75));
    const QColor h = white(d ? 0.38 : 0.95);
    // The gradient runs corner to corner: the highlight has faded out by 0.3 of the diagonal, and
    // on a dark palette a faint cyan rises from 0.7 towards the bottom right.
    QLinearGradient gloss(rect.topLeft(), rect.bottomRight());
    gloss.setColorAt(0.0, h);
    gloss.setColorAt(0.3, alpha(h, 0));
    gloss.setColorAt(0.7, QColor(0, 0, 0, 0));
    gloss.setColorAt(1.0, d ? alpha(QColor(120, 220, 255), 0.18) : QColor(0, 0, 0, 0));
    hairline(painter, rect, radius, gloss);
}

void control(QPainter& painter, const QRectF& rect, double radius, bool on)
{
    const bool d = dark();
    QColor plate;
    // On a dark palette the on plate is white at 0.144 against 0.07 when off; on a light one it
    // changes from white to black at 0.096.
    if (on)
        plate = d ? white(0.09 * 1.6) : black(0.06 * 1.6);
    else
        plate = d ? white(0.07) : white(0.70);
    fill(painter, rect, radius, plate);
    // The rim a control is found by, at 3:1 against its ground.
    hairline(painter, rect, radius, controlRim());
    QLinearGradient gloss(rect.topLeft(), rect.bottomLeft());
    gloss.setColorAt(0.0, white(d ? 0.14 : 0.80));
    gloss.setColorAt(0.35, QColor(0, 0, 0, 0));
    gloss.setColorAt(1.0, QColor(0, 0, 0, 0));
    // Just inside the rim, which it would otherwise wash out at the top.
    hairline(painter, rect.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1), gloss);
}

void insetFill(QPainter& painter, const QRectF& rect, double radius)
{
    fill(painter, rect, radius, dark() ? black(0.25) : white(0.55));
}

void insetRim(QPainter& painter, const QRectF& rect, double radius)
{
    hairline(painter, rect, radius, dark() ? white(0.08) : black(0.07));
}

QColor selectedIcon()
{
    if (dark() && Theme::settings().accentHex() == 0x29B8CC)
        return QColor(111, 240, 255);
    return Theme::accent();
}

} // namespace mirelto::Glass
