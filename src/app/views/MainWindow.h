#pragma once

#include "app/views/AppMenus.h"

#include <QMainWindow>

#include <memory>

namespace mirelto {

class AppStore;
class LaunchSequence;
class PageRouter;
class RootView;

// The one main window over the capture store: menus, the root view, the
// mode shortcuts, and the launch sequence each time it is shown.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppStore& store, MenuCommands commands = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    PageRouter& router() const { return *router_; }
    RootView* root() const { return root_; }
    LaunchSequence& launch() const { return *launch_; }

    // The window's base font: 13 points times the text scale.
    static QFont baseFont();
    // Makes the window the active one; a window just shown is in front.
    void activate();
    // Brings the window to the front, above other windows.
    void bringForward();
    // The application's main window, or null when there is none.
    static MainWindow* current();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppStore& store_;
    PageRouter* router_;
    RootView* root_;
    std::unique_ptr<LaunchSequence> launch_;
};

} // namespace mirelto
