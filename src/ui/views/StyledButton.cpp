/*
 * Measures and paints a button whose font, padding and colours come from the metrics of its style.
 * Both sizeHint and paintEvent fetch those metrics through metricsOf and add up the label in the
 * same way, so the size asked for fits what is drawn. Changes to style, icon or code label
 * therefore ask for a new layout as well as a repaint. Focus events record whether the focus came
 * from the keyboard, which decides if a ring is painted.
 */
#include "ui/views/StyledButton.h"

#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/CodeLabelButton.h"
#include "ui/views/GlassPaint.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace mirelto {

namespace {

constexpr double kIconGap = 5;
// The size of a code label, kept on the button so that the font follows the
// text scale as the look's own does.
constexpr char kCodeLabelSize[] = "mirelto.codeLabelSize";

// Looked up at each measuring and painting instead of being stored. A size kept on the button
// replaces the style's font with a monospaced one; the other metrics stay.
ButtonLook::Metrics metricsOf(const QAbstractButton* button, const ButtonStyle& style)
{
    ButtonLook::Metrics m = ButtonLook::metrics(style);
    if (const QVariant size = button->property(kCodeLabelSize); size.isValid())
        m.font = Theme::monoFont(size.toDouble());
    return m;
}

} // namespace

void setCodeLabel(StyledButton* button, double size)
{
    // Setting a property neither lays out nor repaints the button by itself, so both are asked for
    // here.
    button->setProperty(kCodeLabelSize, size);
    button->updateGeometry();
    button->update();
}

StyledButton::StyledButton(const QString& title, const QString& icon, ButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style)), icon_(icon)
{
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A button with only an icon gets no accessible name here; its creator has to set one.
    if (!title.isEmpty())
        setAccessibleName(title);
}

void StyledButton::setStyle(ButtonStyle style)
{
    style_ = std::move(style);
    updateGeometry();
    update();
}

void StyledButton::setIcon(const QString& icon)
{
    icon_ = icon;
    updateGeometry();
    update();
}

QSize StyledButton::sizeHint() const
{
    const auto m = metricsOf(this, style_);
    const QFontMetricsF fm(m.font);
    double label = 0;
    if (!icon_.isEmpty())
        label += GlassPaint::symbolPixels(m.font.pointSizeF());
    // The gap counts only between an icon and a title. An icon of 16, a title of 40 and a padding
    // of 12 make 16 + 5 + 40 + 24 = 85, unless the minimum width is larger.
    if (!text().isEmpty())
        label += (label > 0 ? kIconGap : 0) + fm.horizontalAdvance(text());
    const double w = std::max(m.minWidth, label + 2 * m.paddingX);
    // Only styles with a minimum width grow to the font's height; the others keep the height of
    // their metrics.
    const double h = std::max(m.height, m.minWidth > 0 ? fm.height() : 0.0);
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void StyledButton::paintEvent(QPaintEvent*)
{
    const auto m = metricsOf(this, style_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Opacities set here replace each other and do not multiply, so the disabled value wins if
    // both apply.
    if (isDown())
        p.setOpacity(m.pressedOpacity);
    // A button that cannot be pressed now says so by fading, as the desktop's own do.
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF r(rect());
    ButtonLook::paintBackground(p, r, style_, isDown());

    const QFontMetricsF fm(m.font);
    const double iconPx = icon_.isEmpty() ? 0 : GlassPaint::symbolPixels(m.font.pointSizeF());
    const double textW = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const double labelW = iconPx + textW + (iconPx > 0 && textW > 0 ? kIconGap : 0);
    // Icon, gap and title are centred as one block, and x then moves along it from left to right.
    double x = r.center().x() - labelW / 2;
    if (iconPx > 0) {
        GlassPaint::symbol(p, QRectF(x, r.center().y() - iconPx / 2, iconPx, iconPx), icon_, m.font.pointSizeF(),
                           m.labelColor);
        x += iconPx + (textW > 0 ? kIconGap : 0);
    }
    if (textW > 0) {
        p.setFont(m.font);
        p.setPen(m.labelColor);
        p.drawText(QRectF(x, r.top(), textW + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   BidiText::shown(text(), p.layoutDirection()));
    }
    if (hasFocus() && keyboardFocus_) {
        // Undoes the pressed or disabled fading, so the ring stays at full strength.
        p.setOpacity(1);
        // On the accent's own fill the ring takes the label's colour.
        const bool onAccent = std::holds_alternative<AccentGlassButtonStyle>(style_)
            || std::holds_alternative<PrimaryButtonStyle>(style_);
        if (onAccent)
            GlassPaint::focusRing(p, r, m.radius, m.labelColor);
        else
            GlassPaint::focusRing(p, r, m.radius);
    }
}

void StyledButton::keyPressEvent(QKeyEvent* event)
{
    // animateClick shows the button pressed for a moment before it clicks. Auto-repeat is left
    // out, so holding the key does not click again and again.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void StyledButton::focusInEvent(QFocusEvent* event)
{
    // Focus gained by a mouse click shows no ring; Tab, Backtab and shortcuts do.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void StyledButton::focusOutEvent(QFocusEvent* event)
{
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace mirelto
