/*
 * Shows a caption in capitals, painted by hand in the theme's secondary colour, while assistive
 * technology gets the text as it was given.
 */
#include "ui/views/SectionLabel.h"

#include "localisation/Capitals.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"

#include <QPainter>

namespace mirelto {

SectionLabel::SectionLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setFont(captionFont());
    setCaption(text);
}

void SectionLabel::setCaption(const QString& text)
{
    setText(Capitals::of(text));
    // The accessible name keeps the original casing, because some screen readers spell out words
    // written in capitals.
    setAccessibleName(text);
}

QFont SectionLabel::captionFont()
{
    QFont f = Theme::systemFont(10, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

void SectionLabel::paintEvent(QPaintEvent*)
{
    // The colour is read at every paint so a theme change needs no refresh.
    QPainter p(this);
    p.setFont(font());
    p.setPen(Theme::secondaryText());
    p.drawText(contentsRect(), int(alignment() | Qt::TextSingleLine), BidiText::shown(text(), p.layoutDirection()));
}

} // namespace mirelto
