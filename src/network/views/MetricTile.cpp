/*
 * Paints a rounded box with a value above a label, both cut with an ellipsis when they are too
 * wide. The height comes from the two fonts alone, so a new value needs a repaint but no new
 * layout. Painting and size hint share the same font helpers and margins, which have to change
 * together.
 */
#include "network/views/MetricTile.h"

#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace mirelto {

namespace {

QFont valueFont(double points = 13)
{
    return Theme::systemFont(points, QFont::DemiBold);
}

QFont labelFont()
{
    return Theme::systemFont(10.5);
}

} // namespace

MetricTile::MetricTile(const QString& value, const QString& label, QWidget* parent)
    : QWidget(parent), value_(value), label_(label)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MetricTile::setValue(const QString& value)
{
    if (value == value_)
        return;
    value_ = value;
    update();
}

QSize MetricTile::sizeHint() const
{
    // The 16 is the margin of 8 above and below the text, and the 2 is the gap between the lines;
    // paintEvent uses the same top and gap.
    const int h = QFontMetrics(valueFont()).height() + 2 + QFontMetrics(labelFont()).height() + 16;
    return {80, h};
}

QSize MetricTile::minimumSizeHint() const
{
    return {40, sizeHint().height()};
}

void MetricTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the one-pixel outline falls on whole pixels and is not clipped
    // at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(GlassPaint::alpha(Theme::fg(), 0.08), 1));
    p.setBrush(GlassPaint::alpha(Theme::fg(), GlassPaint::dark() ? 0.05 : 0.04));
    p.drawRoundedRect(box, 10, 10);

    const int width = std::max(0, this->width() - 20);
    // The value shrinks to 70 % of its size before it is cut.
    QFont vf = valueFont();
    // Tries 13, 12.5 and so on down to 9.5; the next step, 9, is below 13 * 0.7 = 9.1. If none
    // fits, vf stays at 9.5 and elidedText cuts the value.
    for (double points = 13; points >= 13 * 0.7; points -= 0.5) {
        vf = valueFont(points);
        if (QFontMetrics(vf).horizontalAdvance(value_) <= width)
            break;
    }
    const QFontMetrics vm(vf);
    const int top = 8;
    p.setFont(vf);
    p.setPen(Theme::text());
    p.drawText(QRect(10, top, width, vm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               BidiText::shown(vm.elidedText(value_, Qt::ElideRight, width), p.layoutDirection()));
    const QFont lf = labelFont();
    const QFontMetrics lm(lf);
    p.setFont(lf);
    p.setPen(Theme::secondaryText());
    // Placed by the full-size font rather than vf, so the label does not move up when the value
    // shrinks.
    p.drawText(QRect(10, top + QFontMetrics(valueFont()).height() + 2, width, lm.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               BidiText::shown(lm.elidedText(label_, Qt::ElideRight, width), p.layoutDirection()));
}

} // namespace mirelto
