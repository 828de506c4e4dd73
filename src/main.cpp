#include "account/Account.h"
#include "service/AppInfo.h"
#include "app/Composition.h"
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/URLHandler.h"
#include "app/views/AuxWindows.h"
#include "app/views/DesktopSetup.h"
#include "app/views/MainWindow.h"
#include "guide/GuideCenter.h"
#include "localisation/HTTPEngineTexts.h"
#include "mcp/McpBridge.h"
#include "platform/views/DialogFilePanels.h"
#include "store/AppStore.h"
#include "store/views/SessionFilePanel.h"
#include "updater/Updater.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // The bridge sends requests too, and shows their failures.
    mirelto::HTTPEngineTexts::install();

    // The bridge mode must not need a display, so it is decided before any
    // QApplication exists.
    if (mirelto::CommandLine::wantsBridge(argc, argv))
        return mirelto::McpBridge::run(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MirelTo"));
    QApplication::setApplicationDisplayName(QStringLiteral("MirelTo"));
    QApplication::setApplicationVersion(mirelto::AppInfo::appVersion());
    QApplication::setDesktopFileName(QStringLiteral("mirelto"));

    // Links the desktop opens arrive as arguments (the .desktop file's %u).
    const QString handed = mirelto::CommandLine::link(QApplication::arguments());

    // One interface per user: a later start hands its link to the running
    // one, which comes forward, and ends.
    const QString name = mirelto::SingleInstance::defaultName();
    if (mirelto::SingleInstance::handOver(name, handed))
        return 0;
    mirelto::SingleInstance instance(name);
    if (!instance.listen()) {
        if (mirelto::SingleInstance::handOver(name, handed))
            return 0;
        std::fprintf(stderr, "mirelto: links opened later will not reach this window: %s\n",
                     qPrintable(instance.error()));
    }

    // The core asks for files through this seam; here it is Qt's dialogs.
    mirelto::FilePanels::setShared(std::make_shared<mirelto::DialogFilePanels>());

    // The one capture store and what it works with, for the life of the process.
    const std::unique_ptr<mirelto::AppStore> composed = mirelto::composeStore();
    mirelto::AppStore& store = *composed;
    mirelto::MenuCommands commands;
    commands.quit = [] { QApplication::quit(); };
    commands.about = [] { mirelto::AuxWindows::showAbout(); };
    commands.features = [] { mirelto::AuxWindows::showFeatures(); };
    commands.checkForUpdates = [] { mirelto::Updater::shared().check(true); };
    commands.whatsNew = [] { mirelto::Updater::shared().showCurrentNotes(); };
    commands.tutorial = [] { mirelto::GuideCenter::shared().setShowTour(true); };
    commands.howThisTabWorks = [] { mirelto::GuideCenter::shared().setGuideOpen(true); };
    // For every window, also those opened later.
    mirelto::DesktopSetup::apply();
    mirelto::MainWindow window(store, commands);

    // A session file the desktop opens with us arrives like a link.
    QObject::connect(&instance, &mirelto::SingleInstance::received, &window, [&window, &store](const QString& message) {
        if (mirelto::SessionFilePanel::openHanded(&window, store, message))
            window.bringForward();
        else if (!mirelto::URLHandler::open(message, mirelto::Account::shared()))
            window.bringForward();
    });

    window.show();
    if (!handed.isEmpty() && !mirelto::SessionFilePanel::openHanded(&window, store, handed))
        mirelto::URLHandler::open(handed, mirelto::Account::shared());
    return app.exec();
}
