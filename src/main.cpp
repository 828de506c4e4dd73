#include "store/AppStore.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>

#include <cstdio>
#include <cstring>

namespace {

// Runs the capture store's start the first time the main window is shown, so
// the debug link listens as soon as there is a window to show it in.
class StartOnFirstShow : public QObject {
public:
    StartOnFirstShow(mirelto::AppStore* store, QObject* parent) : QObject(parent), store_(store) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            store_->start();
            watched->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    mirelto::AppStore* store_;
};

} // namespace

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

    // The one capture store, for the life of the process.
    mirelto::AppStore store;

    QMainWindow window;
    window.installEventFilter(new StartOnFirstShow(&store, &window));
    window.setWindowTitle(QStringLiteral("MirelTo"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
