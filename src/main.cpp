#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // The bridge mode must not need a display, so it is decided before any
    // QApplication exists.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mcp") == 0) {
            std::fputs("mirelto: the MCP bridge is not available in this build yet.\n", stderr);
            return 2;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MirelTo"));
    QApplication::setApplicationDisplayName(QStringLiteral("MirelTo"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("MirelTo"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
