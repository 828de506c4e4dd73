/*
 * Draws a row's background as a selected fill with a lit upper edge, a faint hover tint, or
 * nothing. The static paint does all the drawing, so the widget and item delegates look the same.
 */
#include "ui/views/SelectionPlate.h"

#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QLinearGradient>
#include <QPainter>

namespace mirelto {

SelectionPlate::SelectionPlate(bool selected, bool hover, double radius, QWidget* parent)
    : QWidget(parent), selected_(selected), hover_(hover), radius_(radius)
{
    // Mouse events pass through to what lies beneath the plate.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SelectionPlate::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void SelectionPlate::setHover(bool hover)
{
    hover_ = hover;
    update();
}

void SelectionPlate::paint(QPainter& painter, const QRectF& rect, bool selected, bool hover, double radius)
{
    using namespace GlassPaint;
    // Selection wins over hover; the two are not layered.
    if (selected) {
        const bool d = dark();
        fill(painter, rect, radius, d ? white(0.09) : black(0.06));
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        g.setColorAt(0, white(d ? 0.16 : 0.70));
        // The highlight fades out by 30 % of the height, 12 pixels down a 40-pixel row.
        g.setColorAt(0.3, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        hairline(painter, rect, radius, g);
    } else if (hover) {
        fill(painter, rect, radius, alpha(Theme::fg(), 0.04));
    }
}

void SelectionPlate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), selected_, hover_, radius_);
}

} // namespace mirelto
