#include "ui/views/GlassField.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QPainter>

namespace mirelto {

GlassField::GlassField(const QString& hint, bool mono, bool secure, QWidget* parent) : QLineEdit(parent), mono_(mono)
{
    setFrame(false);
    // Under the application's style sheet a line edit paints an opaque
    // panel over the glass; a rule of its own keeps the panel clear.
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    setPlaceholderText(hint);
    setAccessibleName(hint);
    setTextMargins(9, 0, 9, 0);
    setFixedHeight(30);
    if (secure)
        setEchoMode(QLineEdit::Password);
    // Code (hosts, paths, ports, URLs) reads left to right in every language.
    if (mono)
        setLayoutDirection(Qt::LeftToRight);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &GlassField::refreshLook);
    refreshLook();
}

QSize GlassField::sizeHint() const
{
    return {QLineEdit::sizeHint().width(), 30};
}

void GlassField::refreshLook()
{
    setFont(mono_ ? Theme::monoFont(12) : Theme::systemFont(12.5));
    applyPalette(*this);
}

void GlassField::applyPalette(QLineEdit& field)
{
    QPalette pal = field.palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::text());
    pal.setColor(QPalette::PlaceholderText, GlassPaint::alpha(Theme::secondaryText(), 0.8));
    pal.setColor(QPalette::Highlight, GlassPaint::alpha(Theme::accent(), 0.35));
    pal.setColor(QPalette::HighlightedText, Theme::text());
    field.setPalette(pal);
}

void GlassField::paintEvent(QPaintEvent* event)
{
    {
        using namespace GlassPaint;
        QPainter p(this);
        const QRectF r(rect());
        const bool d = dark();
        fill(p, r, 9, d ? black(0.25) : white(0.55));
        hairline(p, r, 9, controlRim());
    }
    QLineEdit::paintEvent(event);
}

} // namespace mirelto
