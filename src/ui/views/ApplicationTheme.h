#pragma once

#include <QIcon>
#include <QPalette>
#include <QString>

namespace mirelto {

// The theme for the widgets the application does not draw itself: menus,
// the menu bar, context menus, file dialogs, message boxes and tooltips.
namespace ApplicationTheme {

// Makes the application style its style, the theme's palette the
// application's and the tooltips', and sets a style sheet for menus and
// tooltips; palette and sheet are made again whenever an
// appearance setting or the desktop's theme changes. Call after the
// application object exists and before the first window; a later call
// follows the appearance settings then in use and applies them.
void install();
bool installed();

// The palette of the active theme for standard widgets.
QPalette palette();
// The style sheet of menus, the menu bar and tooltips for the active theme.
QString styleSheet();

// A symbol for a menu item: the text colour, and the colour on the accent
// while the item is highlighted.
QIcon menuIcon(const QString& symbol);
// A symbol in the text colour in every state, for buttons.
QIcon textIcon(const QString& symbol);

} // namespace ApplicationTheme

} // namespace mirelto
