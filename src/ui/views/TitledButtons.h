#pragma once

#include <QString>

#include <functional>

class QMenu;
class QPushButton;
class QWidget;

namespace mirelto {

// What a button means to the window: a cancel button answers Escape, a
// destructive one shows its title in red.
enum class ButtonRole { none, cancel, destructive };

namespace TitledButtons {

// A platform push button whose label is `title` (shown as given, already
// translated) beside the symbol `icon`.
QPushButton* button(const QString& title, const QString& icon, ButtonRole role, std::function<void()> action,
                    QWidget* parent = nullptr);
// A platform push button with the same label that opens `menu`.
QPushButton* menu(const QString& title, const QString& icon, QMenu* menu, QWidget* parent = nullptr);

} // namespace TitledButtons

} // namespace mirelto
