/*
 * Reduces the field's text to a numeric code on each change and passes Return on as submitted()
 * when the code is complete.
 */
#include "account/views/CodeField.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

namespace mirelto {

CodeField::CodeField(const QString& placeholder, QWidget* parent) : GlassField(placeholder, true, false, parent)
{
    setFixedWidth(110);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString kept = filtered(text);
        // setText() emits textChanged again; filtering the kept text gives the same text, so the
        // second pass ends here.
        if (kept != text)
            setText(kept);
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (complete())
            Q_EMIT submitted();
    });
    // After the field's own look, which sets the smaller code font.
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &CodeField::refreshFont);
    refreshFont();
}

void CodeField::refreshFont()
{
    setFont(Theme::monoFont(14));
}

QString CodeField::filtered(const QString& text)
{
    QString out;
    int kept = 0;
    // Works on code points, so a digit stored as two UTF-16 units counts once; "12a3" gives "123".
    for (char32_t c : text.toUcs4()) {
        if (kept == length)
            break;
        if (QChar::isNumber(c)) {
            out += QString::fromUcs4(&c, 1);
            ++kept;
        }
    }
    return out;
}

qsizetype CodeField::characters(const QString& code)
{
    return code.toUcs4().size();
}

bool CodeField::complete() const
{
    return characters(text()) == length;
}

} // namespace mirelto
