/*
 * A click, or Return and Enter, runs the modal colour dialog starting from color_. The choice goes
 * out through colorPicked without being stored here. The swatch therefore changes only once
 * setColor is called with it.
 */
#include "ui/views/ColorWell.h"

#include "ui/Theme.h"
#include "ui/views/Glass.h"
#include "ui/views/GlassPaint.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace mirelto {

ColorWell::ColorWell(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::choose);
}

void ColorWell::setColor(const QColor& color)
{
    color_ = color;
    update();
}

std::optional<QString> ColorWell::hexText(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return std::nullopt;
    // Clamping first keeps a channel within 0 to 255, so two hex digits are enough. Truncation
    // turns 0.999 into 254 (FE), not 255.
    auto channel = [](float v) { return int(std::trunc(std::clamp(double(v), 0.0, 1.0) * 255.0)); };
    return QString::asprintf("#%02X%02X%02X", channel(rgb.redF()), channel(rgb.greenF()), channel(rgb.blueF()));
}

void ColorWell::choose()
{
    const QColor chosen = QColorDialog::getColor(color_, this, accessibleName());
    // Cancelling the dialog returns an invalid colour, and then nothing is emitted.
    if (chosen.isValid())
        Q_EMIT colorPicked(chosen);
}

void ColorWell::paintEvent(QPaintEvent*)
{
    using namespace GlassPaint;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    Glass::control(p, r, 7, false);
    fill(p, r.adjusted(4, 4, -4, -4), 4, color_);
    hairline(p, r.adjusted(4, 4, -4, -4), 4, black(0.15));
    if (hasFocus())
        focusRing(p, r, 7);
}

void ColorWell::keyPressEvent(QKeyEvent* event)
{
    // Handled here without passing the key on, so Return does not also trigger the default button
    // of a surrounding dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace mirelto
