/*
 * Draws a round checkable button whose fill comes from a function called at each paint, so a
 * colour that has changed shows at the next repaint. A click, or Return or Enter, does not alter
 * the checked state, since nextCheckState is empty; setOn alters it and keeps on_ and the button's
 * checked flag equal.
 */
#include "ui/views/Swatch.h"

#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace mirelto {

Swatch::Swatch(Fill fill, bool on, QWidget* parent) : QAbstractButton(parent), fill_(std::move(fill)), on_(on)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCheckable(true);
    setChecked(on);
}

void Swatch::setOn(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    setChecked(on);
    update();
}

QSize Swatch::sizeHint() const
{
    const int s = int(std::ceil(kDiameter + 2 * kMargin));
    return {s, s};
}

void Swatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(width() / 2.0 - kDiameter / 2, height() / 2.0 - kDiameter / 2, kDiameter, kDiameter);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_ ? fill_(circle) : QBrush());
    p.drawEllipse(circle);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(GlassPaint::black(0.15), 1));
    p.drawEllipse(circle);
    if (on_) {
        p.setPen(QPen(Theme::text(), 2));
        // At the hinted 30 by 30 the circle spans 4 to 26; this ring's path spans 1 to 29, and its
        // 2-wide pen just reaches the edges.
        p.drawEllipse(circle.adjusted(-3, -3, 3, 3));
    }
    if (hasFocus())
        GlassPaint::focusRing(p, QRectF(rect()), width() / 2.0);
}

void Swatch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace mirelto
