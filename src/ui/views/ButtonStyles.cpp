/*
 * Turns a button look, held as a variant, into label metrics and a painted background. Both
 * functions visit the variant with one lambda per look and read the theme on each call, so nothing
 * is cached here. The pressed state is split between them: glass looks paint the same background
 * either way and fade through `pressedOpacity`, while flat looks keep that at 1 and change their
 * fill instead. The corner radii are written in both functions and have to be changed together.
 */
#include "ui/views/ButtonStyles.h"

#include "ui/Theme.h"
#include "ui/views/Glass.h"
#include "ui/views/GlassPaint.h"

#include <QLinearGradient>
#include <QPainter>

namespace mirelto::ButtonLook {

using namespace GlassPaint;

namespace {
// Joins several lambdas into one callable. The using declaration brings their call operators into
// one overload set, from which `std::visit` picks by the type of the alternative.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets `Overloaded{...}` work out its base types from the lambdas given to it.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;
} // namespace

QColor accentTop()
{
    // With a custom accent this equals the gradient's lower colour, so the accent button comes out
    // in one flat colour; only the default accent shows a real gradient.
    return Theme::defaultAccent() ? QColor(95, 240, 255) : Theme::accent();
}

QColor accentLabel()
{
    return Theme::defaultAccent() ? QColor(3, 24, 28) : Theme::onAccent();
}

Metrics metrics(const ButtonStyle& style)
{
    // The visitor has no catch-all, so a new alternative in `ButtonStyle` does not compile until
    // it gets a lambda here and in `paintBackground`.
    return std::visit(
        Overloaded{
            [](const GlassIconButtonStyle& s) {
                Metrics m;
                m.font = Theme::systemFont(13, QFont::Medium);
                m.labelColor = s.on ? Glass::selectedIcon() : alpha(Theme::text(), 0.85);
                // Height and minimum width are the same number, which makes the button square: a
                // size of 28 gives at least 28 by 28. Padding stays at 0.
                m.height = s.size;
                m.minWidth = s.size;
                m.pressedOpacity = 0.7;
                return m;
            },
            [](const GlassButtonStyle& s) {
                Metrics m;
                m.font = Theme::systemFont(12, QFont::Medium);
                m.labelColor = alpha(Theme::text(), 0.9);
                m.paddingX = 10;
                m.height = s.height;
                m.pressedOpacity = 0.7;
                return m;
            },
            [](const AccentGlassButtonStyle& s) {
                Metrics m;
                m.font = Theme::systemFont(12, QFont::DemiBold);
                m.labelColor = accentLabel();
                m.paddingX = 12;
                m.height = s.height;
                m.pressedOpacity = 0.8;
                return m;
            },
            [](const PrimaryButtonStyle&) {
                // `pressedOpacity` keeps its default of 1 because the press already shows in the
                // fill; fading the whole button too would dim the label.
                Metrics m;
                m.font = Theme::systemFont(12, QFont::DemiBold);
                m.labelColor = Theme::onAccent();
                m.paddingX = 12;
                m.height = 26;
                m.radius = 6;
                return m;
            },
            [](const OutlineButtonStyle& s) {
                Metrics m;
                m.font = Theme::systemFont(12, QFont::Medium);
                m.labelColor = s.tint ? *s.tint : Theme::text();
                m.paddingX = 12;
                m.height = 26;
                m.radius = 6;
                return m;
            },
        },
        style);
}

void paintBackground(QPainter& painter, const QRectF& rect, const ButtonStyle& style, bool pressed)
{
    std::visit(Overloaded{
                   [&](const GlassIconButtonStyle&) { Glass::control(painter, rect, 10, false); },
                   [&](const GlassButtonStyle&) { Glass::control(painter, rect, 10, false); },
                   [&](const AccentGlassButtonStyle&) {
                       // Runs straight down the left edge, so the colour changes with height only.
                       QLinearGradient g(rect.topLeft(), rect.bottomLeft());
                       g.setColorAt(0, accentTop());
                       g.setColorAt(1, Theme::accent());
                       fill(painter, rect, 10, g);
                       // An accent too close to the ground gets a rim that stands out.
                       hairline(painter, rect, 10, standsOut(Theme::accent()) ? white(0.25) : outlineOf(Theme::accent()));
                   },
                   [&](const PrimaryButtonStyle&) {
                       // The radius of 6 matches the one `metrics` reports for this look.
                       fill(painter, rect, 6, alpha(Theme::accent(), pressed ? 0.8 : 1.0));
                       if (!standsOut(Theme::accent()))
                           hairline(painter, rect, 6, outlineOf(Theme::accent()));
                   },
                   [&](const OutlineButtonStyle& s) {
                       const QColor base = s.tint ? *s.tint : QColor(255, 255, 255);
                       // A press outweighs the tint: both kinds go to 0.14, from 0.08 when tinted
                       // and from 0.04 when neutral.
                       const double f = pressed ? 0.14 : (s.tint ? 0.08 : 0.04);
                       fill(painter, rect, 6, alpha(base, f));
                       // A whole line inside the edge: half of one, clipped
                       // at the edge, stood out too little.
                       hairline(painter, rect, 6, s.tint ? outlineOf(alpha(base, 0.45)) : controlRim());
                   },
               },
               style);
}

} // namespace mirelto::ButtonLook
