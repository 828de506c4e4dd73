#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

namespace mirelto {

class SettingsView;

// The application's one settings window, an auxiliary window over
// `SettingsView`, opened by Ctrl+, the sidebar's gear and links that name a
// tab.
namespace SettingsWindow {

// Opens the window on the tab last chosen.
QWidget* show();
// Stores `tab` as the chosen one, then opens the window on it.
QWidget* showTab(const QString& tab);
// The window's view, or null before the window is first opened.
SettingsView* view();

// Makes a click on `button` open the settings window on `tab`.
void openOnClick(QAbstractButton* button, const QString& tab);

} // namespace SettingsWindow

} // namespace mirelto
