#include "app/views/SettingsButton.h"

#include "app/views/SettingsWindow.h"
#include "localisation/L10n.h"
#include "ui/Symbols.h"

namespace mirelto {

SettingsButton::SettingsButton(QWidget* parent)
    : StyledButton(QString(), Symbols::name("gearshape"), GlassIconButtonStyle{28, false}, parent)
{
    setObjectName(QStringLiteral("settingsButton"));
    setToolTip(L10n::tr("Settings (Ctrl+,)", "Настройки (Ctrl+,)"));
    connect(this, &QAbstractButton::clicked, this, [] { SettingsWindow::show(); });
}

} // namespace mirelto
