#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace mirelto::ThemeFollow {

// Runs `apply` now and again after every change of the appearance settings
// for as long as `widget` lives, so that what it sets from the theme (a
// palette, a style sheet's colours) follows a live switch of the theme.
void follow(QWidget* widget, std::function<void()> apply);

// The widget's style sheet, made anew from the theme on every change.
void styleSheet(QWidget* widget, std::function<QString()> sheet);

} // namespace mirelto::ThemeFollow
