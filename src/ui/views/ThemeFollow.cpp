#include "ui/views/ThemeFollow.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include <QWidget>

namespace mirelto::ThemeFollow {

void follow(QWidget* widget, std::function<void()> apply)
{
    apply();
    QObject::connect(&Theme::settings(), &AppearanceSettings::changed, widget, std::move(apply));
}

void styleSheet(QWidget* widget, std::function<QString()> sheet)
{
    follow(widget, [widget, sheet = std::move(sheet)] {
        const QString made = sheet();
        // An unchanged sheet is not set again: setting one polishes the widget anew.
        if (made != widget->styleSheet())
            widget->setStyleSheet(made);
    });
}

} // namespace mirelto::ThemeFollow
