/*
 * Draws a gear glyph without help from the widget style and opens the settings window on a click;
 * the colour is read from the theme at each paint.
 */
#include "app/views/SettingsButton.h"

#include "app/views/SettingsWindow.h"
#include "localisation/L10n.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>

namespace mirelto {

SettingsButton::SettingsButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("settingsButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(L10n::tr("Settings (Ctrl+,)", "Настройки (Ctrl+,)"));
    setAccessibleName(L10n::tr("Settings", "Настройки"));
    connect(this, &QAbstractButton::clicked, this, [] { SettingsWindow::show(); });
}

QString SettingsButton::icon() const
{
    return Symbols::name("gearshape");
}

void SettingsButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The dimmed glyph is the only sign of a press.
    if (isDown())
        p.setOpacity(0.6);
    const QPixmap glyph = Symbols::pixmap(icon(), 15, Theme::secondaryText(), devicePixelRatioF());
    // Centring needs logical pixels, the unit of width(); the raw pixmap size grows with the pixel
    // ratio.
    const QSizeF size = glyph.deviceIndependentSize();
    p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), glyph);
}

} // namespace mirelto
