#include "support/TestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    mirelto::test::prepareEnvironment();
    QApplication app(argc, argv);
    return mirelto::test::runAll(argc, argv);
}
