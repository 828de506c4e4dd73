/*
 * Draws small coloured chips holding one line of text, as a widget or through the static paint on
 * a painter the caller brings. Measuring and painting share one font and padding, so the two must
 * change together. The chip's background and outline come from a pixmap cache where the position
 * allows it, while the text is drawn afresh on top each time.
 */
#include "ui/views/Pill.h"

#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace mirelto {

Pill::Pill(const QString& text, const QColor& color, std::optional<double> width, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), width_(width)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Pill::setText(const QString& text)
{
    text_ = text;
    setAccessibleName(text);
    // Another text can change sizeHint, so the layout has to ask again; a new colour needs only
    // the repaint.
    updateGeometry();
    update();
}

void Pill::setColor(const QColor& color)
{
    color_ = color;
    update();
}

QFont Pill::font()
{
    return Theme::monoFont(10, QFont::DemiBold);
}

QSizeF Pill::size(const QString& text, std::optional<double> width)
{
    const QFontMetricsF fm(font());
    // Five units on each side, the same that paint takes off its rectangle: a text 40 wide gives a
    // chip 50 wide. A given width can only widen it.
    double w = fm.horizontalAdvance(text) + 10;
    if (width)
        w = std::max(w, *width);
    return {w, fm.height() + 4};
}

QSize Pill::sizeHint() const
{
    const QSizeF s = size(text_, width_);
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

namespace {

void paintChip(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = GlassPaint::continuousRect(rect, 4);
    painter.setClipPath(shape);
    painter.fillPath(shape, GlassPaint::alpha(color, 0.14));
    // The clip is lifted before the outline, which would otherwise lose any part lying outside the
    // shape.
    painter.setClipping(false);
    GlassPaint::hairline(painter, rect, 4, GlassPaint::alpha(color, 0.35));
}

// Rows of a list draw the same few chips over and over: on whole pixels
// each is drawn once per size and colour and copied after that.
const QPixmap& chipPicture(QSize size, qreal dpr, const QColor& color)
{
    static QHash<QString, QPixmap> pictures;
    const QString key = QString::number(size.width()) + u'x' + QString::number(size.height()) + u'@'
        + QString::number(dpr) + u'#' + QString::number(color.rgba(), 16);
    auto it = pictures.find(key);
    if (it != pictures.end())
        return *it;
    // Checked only on a miss, so at most 257 pictures are held before the cache starts again
    // empty. A later call may clear or move the entries, so the returned reference is for
    // immediate use.
    if (pictures.size() > 256)
        pictures.clear();
    // A 40 by 16 chip at a ratio of 2 takes 80 by 32 pixels, yet is painted in 40 by 16 units.
    QPixmap picture(size * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    paintChip(p, QRectF(QPointF(0, 0), QSizeF(size)), color);
    p.end();
    return *pictures.insert(key, picture);
}

} // namespace

void Pill::paint(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color)
{
    painter.save();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& at = painter.transform();
    // A copy fits only without scaling or turning and at whole coordinates; a rectangle starting
    // at x 10.5 is painted directly instead.
    const bool whole = at.type() <= QTransform::TxTranslate && at.dx() == std::round(at.dx())
        && at.dy() == std::round(at.dy()) && QRectF(rect.toRect()) == rect;
    if (whole && !rect.isEmpty())
        painter.drawPixmap(rect.topLeft(), chipPicture(rect.toRect().size(), dpr, color));
    else
        paintChip(painter, rect, color);
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(rect.adjusted(5, 0, -5, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     BidiText::shown(text, painter.layoutDirection()));
    painter.restore();
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), text_, color_);
}

} // namespace mirelto
