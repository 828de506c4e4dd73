#pragma once

#include <QColor>
#include <QFont>

#include <optional>
#include <variant>

namespace mirelto {

// The looks of the application's buttons. Each restyles a label (font,
// colour, padding, height) and decorates it; the pressed state is the only
// interaction state a look shows.

// A square glass button for an icon; `on` shows the icon as selected.
struct GlassIconButtonStyle {
    double size = 28;
    bool on = false;
};

// A glass button with a text label.
struct GlassButtonStyle {
    double height = 28;
};

// A glass button filled with the accent.
struct AccentGlassButtonStyle {
    double height = 28;
};

// A flat accent button.
struct PrimaryButtonStyle {};

// A flat outlined button, tinted or neutral.
struct OutlineButtonStyle {
    std::optional<QColor> tint;
};

using ButtonStyle =
    std::variant<GlassIconButtonStyle, GlassButtonStyle, AccentGlassButtonStyle, PrimaryButtonStyle, OutlineButtonStyle>;

namespace ButtonLook {

// What a look makes of a label, worked out from the active palette.
struct Metrics {
    QFont font;
    QColor labelColor;
    double paddingX = 0;
    // Fixed height, or the minimum side for the icon button.
    double height = 0;
    double minWidth = 0;
    // The opacity of the whole button while pressed.
    double pressedOpacity = 1;
    double radius = 10;
};

Metrics metrics(const ButtonStyle& style);
// Draws the look's background and rims behind the label.
void paintBackground(QPainter& painter, const QRectF& rect, const ButtonStyle& style, bool pressed);

// The top colour of the accent button's gradient (a bright cyan for the
// default accent) and its label colour.
QColor accentTop();
QColor accentLabel();

} // namespace ButtonLook

} // namespace mirelto
