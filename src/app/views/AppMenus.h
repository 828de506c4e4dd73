#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenuBar;
class QWidget;

namespace mirelto {

class AppStore;

// The commands of the menus whose features live elsewhere; an item is
// added only when its command is given.
struct MenuCommands {
    std::function<void()> about;
    std::function<void()> features;
    std::function<void()> checkForUpdates;
    std::function<void()> whatsNew;
    std::function<void()> tutorial;
    std::function<void()> howThisTabWorks;
    std::function<void()> openSession;
    std::function<void()> saveSession;
    std::function<void()> quit;
};

namespace AppMenus {

// Fills the menu bar: "Session" with the capture store's commands, and
// "Help". `dialogParent` owns the dialogs the commands open.
void build(QMenuBar& bar, AppStore& store, const MenuCommands& commands, QWidget* dialogParent);

// The pause item's title and symbol for the store's state.
QString pauseTitle(bool paused);
QString pauseIcon(bool paused);

} // namespace AppMenus

} // namespace mirelto
