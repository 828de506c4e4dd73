#include "app/views/DesktopSetup.h"

#include "app/views/FocusRingSuppressor.h"
#include "ui/BundledImages.h"
#include "ui/views/ApplicationTheme.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

namespace mirelto::DesktopSetup {

void apply()
{
    // The default icon until the launch sequence applies the chosen one.
    if (auto icon = BundledImages::image(QStringLiteral("Icons"), QStringLiteral("radar")))
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));
    ApplicationTheme::install();
    FocusRingSuppressor::install();
}

} // namespace mirelto::DesktopSetup
