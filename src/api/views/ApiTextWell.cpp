#include "api/views/ApiTextWell.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"

#include <QPainter>

namespace mirelto {

ApiTextWell::ApiTextWell(const QString& hint, int height, bool secure, QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setPlaceholderText(hint);
    setTextMargins(8, 0, 8, 0);
    setFixedHeight(height);
    if (secure)
        setEchoMode(QLineEdit::Password);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &ApiTextWell::refreshLook);
    refreshLook();
}

void ApiTextWell::showText(const QString& text)
{
    if (this->text() != text)
        setText(text);
}

void ApiTextWell::paintWell(QPainter& painter, const QRectF& rect, bool outline)
{
    using namespace GlassPaint;
    const bool d = dark();
    fill(painter, rect, 7, d ? black(0.25) : white(0.55));
    if (outline)
        hairline(painter, rect, 7, d ? white(0.08) : black(0.07));
}

QColor ApiTextWell::accentInk() { return Theme::defaultAccent() ? Theme::brightCyan() : Theme::accent(); }

void ApiTextWell::refreshLook()
{
    setFont(Theme::monoFont(12));
    GlassField::applyPalette(*this);
}

void ApiTextWell::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintWell(p, QRectF(rect()), true);
    }
    QLineEdit::paintEvent(event);
}

} // namespace mirelto
