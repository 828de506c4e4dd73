/*
 * Keeps a label's colour and font as functions rather than values, so that each refresh asks for
 * the current ones. The constructor, both setters and the settings' changed signal all end in
 * refresh; an empty function skips its part and leaves what was set before.
 */
#include "ui/views/ThemedLabel.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

namespace mirelto {

ThemedLabel::ThemedLabel(const QString& text, ColorRole color, FontRole font, QWidget* parent)
    : QLabel(text, parent), color_(std::move(color)), font_(std::move(font))
{
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &ThemedLabel::refresh);
    refresh();
}

ThemedLabel::ColorRole ThemedLabel::primary()
{
    return [] { return Theme::text(); };
}

ThemedLabel::ColorRole ThemedLabel::secondary()
{
    return [] { return Theme::secondaryText(); };
}

void ThemedLabel::setColorRole(ColorRole color)
{
    color_ = std::move(color);
    refresh();
}

void ThemedLabel::setFontRole(FontRole font)
{
    font_ = std::move(font);
    refresh();
}

void ThemedLabel::refresh()
{
    if (color_) {
        QPalette pal = palette();
        const QColor c = color_();
        // All three groups get the same colour, so a disabled or inactive label does not dim.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(group, QPalette::WindowText, c);
            pal.setColor(group, QPalette::Text, c);
        }
        pal.setColor(QPalette::Highlight, Theme::accent());
        pal.setColor(QPalette::HighlightedText, Theme::onAccent());
        setPalette(pal);
    }
    if (font_)
        setFont(font_());
}

} // namespace mirelto
