/*
 * A single-line field that has no frame of its own: it paints a rounded plate and then lets
 * QLineEdit draw the text, caret and selection over it. Font and palette depend on two things, the
 * appearance settings and the lost mark, so the settings' change signal and setLost() both end in
 * refreshLook(), which sets them afresh. The plate painter is static and takes its rectangle from
 * the caller, so a view that is not a text field can draw the same plate.
 */
#include "api/views/ApiTextWell.h"

#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"

#include <QPainter>

namespace mirelto {

ApiTextWell::ApiTextWell(const QString& hint, int height, bool secure, QWidget* parent)
    : QLineEdit(parent), hint_(hint)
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

void ApiTextWell::setLost(bool lost)
{
    if (lost == lost_)
        return;
    // The mark is stored before refreshLook() runs, because that method picks font and colour from
    // it.
    lost_ = lost;
    setPlaceholderText(lost ? L10n::tr("Enter it again: it was not kept", "Введите снова: значение не сохранилось")
                            : hint_);
    setToolTip(lost ? L10n::tr("This value was kept only until MirelTo quit, so it is not sent. Enter it again.",
                               "Это значение хранилось только до выхода из MirelTo, поэтому оно не отправляется. "
                               "Введите его снова.")
                    : QString());
    refreshLook();
}

void ApiTextWell::refreshLook()
{
    // A lost value's request is prose, in the narrower text font, so that it
    // fits the field; the field is empty while it shows.
    setFont(lost_ ? Theme::systemFont(12) : Theme::monoFont(12));
    // The order matters: the notice colour is laid over the palette this call leaves.
    GlassField::applyPalette(*this);
    if (lost_) {
        QPalette p = palette();
        p.setColor(QPalette::PlaceholderText, Theme::orange());
        setPalette(p);
    }
}

void ApiTextWell::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLineEdit opens its own, since a widget can
        // have only one active painter at a time.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintWell(p, QRectF(rect()), true);
    }
    QLineEdit::paintEvent(event);
}

} // namespace mirelto
