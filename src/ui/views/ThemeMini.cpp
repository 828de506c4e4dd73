/*
 * Paints a small window from fixed steps: a sidebar up to 34 wide, then a table in whatever width
 * is left. The static paint does the work for the widget and for callers with their own painter;
 * it saves and restores that painter and only narrows its clip, so a caller's clip shape still
 * holds.
 */
#include "ui/views/ThemeMini.h"

#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QPainter>

namespace mirelto {

namespace {

void bar(QPainter& p, double x, double y, double width, double fraction, const QColor& color)
{
    p.fillPath(GlassPaint::capsule(QRectF(x, y, width * fraction, 5)), color);
}

} // namespace

ThemeMini::ThemeMini(const ThemePalette& palette, const QColor& accent, QWidget* parent)
    : QWidget(parent), palette_(palette), accent_(accent)
{
}

void ThemeMini::paint(QPainter& p, const QRectF& rect, const ThemePalette& palette, const QColor& accent)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect, Qt::IntersectClip);
    const QColor dim = GlassPaint::alpha(Theme::rgb(palette.fg), 0.14);

    const QRectF side(rect.left(), rect.top(), std::min(34.0, rect.width()), rect.height());
    p.fillRect(side, Theme::rgb(palette.well));
    const double sideW = side.width() - 10;
    double y = side.top() + 5;
    bar(p, side.left() + 5, y, sideW, 0.7, accent);
    for (double f : {0.85, 0.6, 0.75}) {
        y += 9;
        bar(p, side.left() + 5, y, sideW, f, dim);
    }

    // At 98 wide the sidebar takes 34 and leaves 64, so w is 52. Below 34 the content has no
    // width, and the clamps keep w from going negative.
    const QRectF content(side.right(), rect.top(), std::max(0.0, rect.right() - side.right()), rect.height());
    p.fillRect(content, Theme::rgb(palette.surface));
    const double x = content.left() + 6;
    const double w = std::max(0.0, content.width() - 12);
    y = content.top() + 6;
    bar(p, x, y, w, 0.4, GlassPaint::alpha(Theme::rgb(palette.text), 0.8));
    // These colours come from the current theme, not from the palette passed in.
    const QColor methods[] = {Theme::blue(), Theme::green(), Theme::orange(), Theme::blue()};
    for (int i = 0; i < 4; ++i) {
        y += 9;
        if (i == 2)
            p.fillRect(QRectF(x, y, w, 5), GlassPaint::alpha(accent, 0.15));
        p.fillPath(GlassPaint::capsule(QRectF(x, y, 12, 5)), methods[i]);
        // The middle bar takes what the 12-wide and 10-wide capsules and two gaps of 3 leave: a w
        // of 52 gives 24, from x + 15 to x + 39, and the last capsule begins at x + 42.
        const double flexible = std::max(0.0, w - 12 - 10 - 6);
        p.fillPath(GlassPaint::capsule(QRectF(x + 15, y, flexible, 5)), dim);
        p.fillPath(GlassPaint::capsule(QRectF(x + w - 10, y, 10, 5)), i == 2 ? Theme::red() : Theme::green());
    }
    p.restore();
}

void ThemeMini::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), palette_, accent_);
}

QPainterPath DiagonalHalf::path(const QRectF& rect)
{
    QPainterPath p;
    p.moveTo(rect.right(), rect.top());
    p.lineTo(rect.right(), rect.bottom());
    p.lineTo(rect.left(), rect.bottom());
    p.closeSubpath();
    return p;
}

} // namespace mirelto
