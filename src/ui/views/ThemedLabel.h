#pragma once

#include <QLabel>

#include <functional>

namespace mirelto {

// A label whose colour and font come from the theme and follow every change
// of the appearance settings.
class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor()>;
    using FontRole = std::function<QFont()>;

    ThemedLabel(const QString& text, ColorRole color, FontRole font, QWidget* parent = nullptr);

    static ColorRole primary();
    static ColorRole secondary();

    void setColorRole(ColorRole color);
    void setFontRole(FontRole font);
    // Applies the roles again; called on every settings change.
    void refresh();

private:
    ColorRole color_;
    FontRole font_;
};

} // namespace mirelto
