/*
 * Supplies small pieces for the guide views: an accent colour, a close button, a symbol badge and
 * a text button. The badge and the text button fetch their colours at each paint, while the close
 * button's icon is coloured once, when it is made.
 */
#include "guide/views/GuideGlyphs.h"

#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace mirelto {

QColor GuideGlyphs::accent()
{
    return Theme::defaultAccent() ? Theme::brightCyan() : Theme::accent();
}

QToolButton* GuideGlyphs::closeButton(const QString& tooltip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(Symbols::icon(Symbols::name("xmark"), Theme::secondaryText()));
    b->setIconSize(QSize(10, 10));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tooltip);
    b->setFixedSize(18, 18);
    // Without border and padding the whole square of 18 is free for the icon of 10.
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    return b;
}

GlyphBadge::GlyphBadge(const QString& symbol, int glyphSize, int box, Plate plate, std::function<QColor()> tint,
                       QWidget* parent)
    : QWidget(parent), symbol_(symbol), glyphSize_(glyphSize), plate_(plate), tint_(std::move(tint))
{
    // The box is not stored; paintEvent reads it back from the widget's fixed size.
    setFixedSize(box, box);
}

void GlyphBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (plate_ == Plate::circle) {
        QColor fill = Theme::accent();
        fill.setAlphaF(0.15f);
        QColor ring = Theme::accent();
        ring.setAlphaF(0.30f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(r);
        p.setPen(QPen(ring, 1));
        p.setBrush(Qt::NoBrush);
        // The pen straddles its path, so without the half-point inset the widget's edge would cut
        // off the outer half of the ring.
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    } else if (plate_ == Plate::roundedSquare) {
        QColor fill = Theme::accent();
        fill.setAlphaF(0.14f);
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p.fillPath(path, fill);
    }
    const QPixmap glyph = Symbols::pixmap(symbol_, glyphSize_, tint_(), devicePixelRatioF());
    // Centring needs the logical size: at a ratio of 2, a pixmap 26 pixels wide counts as 13 and
    // starts at 8.5 in a box of 30.
    const QSizeF size = glyph.deviceIndependentSize();
    p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), glyph);
}

PlainTextButton::PlainTextButton(const QString& title, QFont font, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize PlainTextButton::sizeHint() const
{
    const QFontMetrics m(font());
    return {m.horizontalAdvance(text()) + 4, m.height() + 4};
}

void PlainTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor c = Theme::secondaryText();
    if (isDown())
        c.setAlphaF(c.alphaF() * 0.6f);
    p.setPen(c);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, BidiText::shown(text(), p.layoutDirection()));
}

} // namespace mirelto
