#include "app/views/DesktopSetup.h"
#include "support/QtWarnings.h"
#include "support/TestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    mirelto::test::prepareEnvironment();
    QApplication app(argc, argv);
    mirelto::test::failOnPainterWarnings();
    // What the application hands in before its first window.
    mirelto::DesktopSetup::wire();
    return mirelto::test::runAll(argc, argv);
}
