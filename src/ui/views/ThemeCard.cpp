/*
 * Paints a palette preview, a caption and a border as one button, and ties its checked state to
 * the appearance settings. A click only calls setTheme; the card marks itself when the settings
 * signal a change, by comparing the current theme with its own id. Painting asks the settings too,
 * not the checked flag, and the empty nextCheckState keeps a click from toggling that flag. The
 * settings are held by reference and must outlive the card.
 */
#include "ui/views/ThemeCard.h"

#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemeMini.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace mirelto {

namespace {
constexpr double kPreviewHeight = 62;
}

ThemeCard::ThemeCard(AppearanceSettings& appearance, const QString& id, const QString& name,
                     std::vector<ThemePalette> palettes, QWidget* parent)
    : QAbstractButton(parent), appearance_(appearance), id_(id), name_(name), palettes_(std::move(palettes))
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(name);
    setAccessibleName(name);
    setChecked(selected());
    connect(this, &QAbstractButton::clicked, this, [this] { appearance_.setTheme(id_); });
    connect(&appearance_, &AppearanceSettings::changed, this, [this] {
        setChecked(selected());
        update();
    });
}

bool ThemeCard::selected() const
{
    return appearance_.theme() == id_;
}

QColor ThemeCard::accentFor(const ThemePalette& palette) const
{
    if (!appearance_.accent().isEmpty())
        return Theme::rgb(appearance_.accentHex());
    return Theme::rgb(palette.accent);
}

QSize ThemeCard::sizeHint() const
{
    // The parts stack as 6 above the preview, 62 of preview, 6, the caption and 6 below: a font
    // height of 15 gives 95.
    const QFontMetricsF fm(Theme::systemFont(12, QFont::Medium));
    return {110, int(std::ceil(6 + kPreviewHeight + 6 + fm.height() + 6))};
}

QSize ThemeCard::minimumSizeHint() const
{
    return {10 + 12, sizeHint().height()};
}

void ThemeCard::paintEvent(QPaintEvent*)
{
    using namespace GlassPaint;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const bool d = dark();
    const double radius = appearance_.radius();
    const bool sel = selected();

    fill(p, r, radius, alpha(d ? alpha(Theme::fg(), 0.07) : white(0.72), 0.5));

    const QRectF preview(r.left() + 6, r.top() + 6, r.width() - 12, kPreviewHeight);
    if (!palettes_.empty()) {
        p.save();
        // The preview's corners follow the card's radius less 3, but not below 2: 12 gives 9, 4
        // gives 2.
        p.setClipPath(continuousRect(preview, std::max(radius - 3, 2.0)));
        ThemeMini::paint(p, preview, palettes_[0], accentFor(palettes_[0]));
        if (palettes_.size() >= 2) {
            // The second palette paints over the first. Intersecting keeps the rounded corners in
            // the clip, which a replaced clip would lose.
            p.setClipPath(DiagonalHalf::path(preview), Qt::IntersectClip);
            ThemeMini::paint(p, preview, palettes_[1], accentFor(palettes_[1]));
        }
        p.restore();
    }

    const QFont f = Theme::systemFont(12, QFont::Medium);
    const QFontMetricsF fm(f);
    const QRectF caption(preview.left() + 2, preview.bottom() + 6, preview.width() - 4, fm.height());
    p.setFont(f);
    p.setPen(Theme::text());
    // A selected card gives up 16 of the caption's width to the checkmark, both in eliding and in
    // the drawn rectangle, so a long name ends before it.
    p.drawText(caption.adjusted(0, 0, sel ? -16 : 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               BidiText::shown(fm.elidedText(name_, Qt::ElideRight, caption.width() - (sel ? 16 : 0)),
                               p.layoutDirection()));
    if (sel) {
        const double s = symbolPixels(11);
        GlassPaint::symbol(p, QRectF(caption.right() - s, caption.center().y() - s / 2, s, s),
                           QStringLiteral("checkmark"), 11, Theme::accent());
    }

    if (sel) {
        // Two points wide, all of it inside the card.
        hairline(p, r, radius, Theme::accent());
        // The inner line's radius shrinks with its inset so that the corners stay concentric, and
        // stops at 0.
        hairline(p, r.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1), Theme::accent());
    } else {
        hairline(p, r, radius, alpha(Theme::fg(), d ? 0.08 : 0.10));
    }
    if (hasFocus() && keyboardFocus_)
        focusRing(p, r.adjusted(2, 2, -2, -2), std::max(0.0, radius - 2));
}

void ThemeCard::focusInEvent(QFocusEvent* event)
{
    // Only Tab and Backtab earn the focus ring, so a click does not show one. The flag is not
    // cleared when focus leaves, which is why paintEvent also tests hasFocus().
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ThemeCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace mirelto
