/*
 * Lays out settings rows in a column without gaps and paints the rounded plate behind them. The
 * two paint overrides take the corner radius from the settings and pass it to static helpers,
 * which take the radius as an argument and so also serve callers that have no box.
 */
#include "ui/views/Box.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"

#include <QVBoxLayout>

namespace mirelto {

Box::Box(QWidget* parent) : SurfaceFrame(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Keeps the rows together at the top when the box is taller than they need.
    layout_->setAlignment(Qt::AlignTop);
}

void Box::addRow(QWidget* row, bool divider)
{
    // The count includes dividers, but only zero matters: a first row gets no divider even when
    // asked for one.
    if (divider && layout_->count() > 0)
        layout_->addWidget(new GlassDivider(this));
    layout_->addWidget(row);
}

void Box::paintGroupFill(QPainter& painter, const QRectF& rect, double radius)
{
    using namespace GlassPaint;
    const QColor base = dark() ? alpha(Theme::fg(), 0.07) : white(0.72);
    fill(painter, rect, radius, alpha(base, 0.5));
}

void Box::paintGroupRim(QPainter& painter, const QRectF& rect, double radius)
{
    using namespace GlassPaint;
    hairline(painter, rect, radius, alpha(Theme::fg(), dark() ? 0.08 : 0.10));
}

void Box::paintSurface(QPainter& painter, const QRectF& rect)
{
    paintGroupFill(painter, rect, Theme::settings().radius());
}

void Box::paintRim(QPainter& painter, const QRectF& rect)
{
    paintGroupRim(painter, rect, Theme::settings().radius());
}

} // namespace mirelto
