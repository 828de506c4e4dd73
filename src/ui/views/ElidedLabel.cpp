/*
 * Draws its text cut with an ellipsis to the current width, and recomputes the tooltip whenever
 * the text set through setFullText, the size or the font changes what fits.
 */
#include "ui/views/ElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace mirelto {

ElidedLabel::ElidedLabel(const QString& text, ColorRole color, FontRole font, QWidget* parent)
    : ThemedLabel(text, std::move(color), std::move(font), parent)
{
    updateTip();
}

void ElidedLabel::setFullText(const QString& text)
{
    setText(text);
    updateTip();
}

QSize ElidedLabel::sizeHint() const
{
    // A very long text must not ask for the width of all of it.
    const QSize full = ThemedLabel::sizeHint();
    return {std::min(full.width(), 2000), full.height()};
}

QString ElidedLabel::shown(int room) const
{
    // Only the first 4000 characters are measured, which bounds the work of each paint and resize.
    return fontMetrics().elidedText(text().left(4000), Qt::ElideRight, room);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = contentsRect();
    style()->drawItemText(&p, r, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                          shown(r.width()), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    ThemedLabel::resizeEvent(event);
    updateTip();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    ThemedLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateTip();
}

void ElidedLabel::updateTip()
{
    // No tooltip when the drawn text equals the full one. A text over 4000 characters never
    // compares equal, so it keeps a tooltip, itself cut at 4000.
    setToolTip(shown(contentsRect().width()) == text() ? QString() : text().left(4000));
}

} // namespace mirelto
