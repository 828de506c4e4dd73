#include "ui/views/Pill.h"

#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace mirelto {

Pill::Pill(const QString& text, const QColor& color, std::optional<double> width, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), width_(width)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Pill::setText(const QString& text)
{
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Pill::setColor(const QColor& color)
{
    color_ = color;
    update();
}

QFont Pill::font()
{
    return Theme::monoFont(10, QFont::DemiBold);
}

QSizeF Pill::size(const QString& text, std::optional<double> width)
{
    const QFontMetricsF fm(font());
    double w = fm.horizontalAdvance(text) + 10;
    if (width)
        w = std::max(w, *width);
    return {w, fm.height() + 4};
}

QSize Pill::sizeHint() const
{
    const QSizeF s = size(text_, width_);
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

void Pill::paint(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = GlassPaint::continuousRect(rect, 4);
    painter.setClipPath(shape);
    painter.fillPath(shape, GlassPaint::alpha(color, 0.14));
    painter.setClipping(false);
    GlassPaint::hairline(painter, rect, 4, GlassPaint::alpha(color, 0.35));
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(rect.adjusted(5, 0, -5, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     BidiText::shown(text, painter.layoutDirection()));
    painter.restore();
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), text_, color_);
}

} // namespace mirelto
