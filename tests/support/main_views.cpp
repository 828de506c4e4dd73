/*
 * Prepares the environment, builds a widgets application, and installs the painter-warning check
 * before any test.
 */
#include "support/QtWarnings.h"
#include "support/TestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    mirelto::test::prepareEnvironment();
    QApplication app(argc, argv);
    mirelto::test::failOnPainterWarnings();
    return mirelto::test::runAll(argc, argv);
}
