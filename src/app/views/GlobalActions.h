#pragma once

#include "app/views/AppMenus.h"

#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QMenu;

namespace mirelto {

class AppStore;
class GlassControl;
class GlassIconMenu;
class GuideButton;
class StyledButton;
class ThemedLabel;

// The window-wide controls at the trailing end of every page header: the
// chip of a loaded session with its close button, a session error, pause and
// clear while there is something to capture, the tool guide button and the
// More menu. It keeps no
// state; everything follows the store.
class GlobalActions : public QWidget {
    Q_OBJECT
public:
    // The session items of the More menu use `commands`; an item whose
    // command is missing is disabled.
    GlobalActions(AppStore& store, MenuCommands commands = {}, QWidget* parent = nullptr);

    // The shown session name: cut with an ellipsis at this width.
    static constexpr int kNameWidth = 160;

    GlassControl* sessionChip() const { return chip_; }
    ThemedLabel* sessionName() const { return name_; }
    QAbstractButton* closeSessionButton() const { return close_; }
    ThemedLabel* sessionError() const { return error_; }
    StyledButton* pauseButton() const { return pause_; }
    StyledButton* clearButton() const { return clear_; }
    GuideButton* guideButton() const { return guideButton_; }
    GlassIconMenu* moreButton() const { return more_; }
    QMenu* moreMenu() const { return menu_; }

    // Whether pause and clear are offered: a device of the current mode (also
    // one that has disconnected) or a loaded session.
    static bool captureControls(const AppStore& store);

private:
    void refresh();
    void buildMenu();

    AppStore& store_;
    MenuCommands commands_;
    GlassControl* chip_;
    ThemedLabel* name_;
    QAbstractButton* close_;
    ThemedLabel* error_;
    StyledButton* pause_;
    StyledButton* clear_;
    GuideButton* guideButton_;
    QMenu* menu_;
    GlassIconMenu* more_;
};

} // namespace mirelto
