/*
 * Paints a one-line field as a translucent rounded plate with the stock line edit's text on top,
 * and rebuilds font and palette from the theme whenever the colour or the appearance settings
 * change.
 */
#include "network/views/BreakField.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QPainter>

namespace mirelto {

BreakField::BreakField(const QString& text, std::optional<QColor> color, QWidget* parent)
    : QLineEdit(text, parent), color_(color)
{
    setFrame(false);
    setTextMargins(10, 0, 10, 0);
    setFixedHeight(30);
    setCursorPosition(0);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &BreakField::refreshLook);
    refreshLook();
}

void BreakField::setColor(std::optional<QColor> color)
{
    if (color_ == color)
        return;
    color_ = color;
    refreshLook();
}

void BreakField::refreshLook()
{
    QFont font(Theme::systemMonoFamily());
    font.setPointSizeF(12);
    font.setWeight(color_ ? QFont::DemiBold : QFont::Normal);
    setFont(font);
    QPalette pal = palette();
    // The stock field must not fill its background, or it would cover the plate painted beneath
    // it.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, color_.value_or(Theme::text()));
    pal.setColor(QPalette::Highlight, GlassPaint::alpha(Theme::accent(), 0.35));
    pal.setColor(QPalette::HighlightedText, color_.value_or(Theme::text()));
    setPalette(pal);
    update();
}

void BreakField::paintEvent(QPaintEvent* event)
{
    {
        // This painter has a block of its own because it must end before the base class opens
        // another on the same widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = GlassPaint::dark();
        // Half a pixel in keeps the 1-wide outline whole: a field of 200 by 30 gives 0.5 to 199.5
        // and 0.5 to 29.5.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = GlassPaint::continuousRect(r, 6);
        p.fillPath(shape, dark ? GlassPaint::black(0.25) : GlassPaint::white(0.55));
        p.setPen(QPen(GlassPaint::alpha(Theme::fg(), dark ? 0.10 : 0.14), 1));
        p.drawPath(shape);
    }
    QLineEdit::paintEvent(event);
}

} // namespace mirelto
