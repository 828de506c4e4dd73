/*
 * Prepares the test environment before a QGuiApplication exists, then runs everything.
 */
#include "support/TestMain.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    mirelto::test::prepareEnvironment();
    QGuiApplication app(argc, argv);
    return mirelto::test::runAll(argc, argv);
}
