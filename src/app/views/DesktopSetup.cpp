#include "app/views/DesktopSetup.h"

#include "app/views/FocusRingSuppressor.h"
#include "app/views/SheetKeys.h"
#include "localisation/L10n.h"
#include "ui/BundledImages.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/DialogStacking.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

namespace mirelto::DesktopSetup {

void apply()
{
    // The default icon until the launch sequence applies the chosen one.
    if (auto icon = BundledImages::image(QStringLiteral("Icons"), QStringLiteral("radar")))
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));
    QGuiApplication::setLayoutDirection(L10n::layoutDirection(L10n::lang()));
    ApplicationTheme::install();
    FocusRingSuppressor::install();
    SheetKeys::install();
    DialogStacking::install();
}

} // namespace mirelto::DesktopSetup
