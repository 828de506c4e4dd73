/*
 * Draws a request method as a short coloured label, either as a widget or through the static
 * paint, which lets painted rows show the same tag without a child widget. Both take their font
 * and line height from the static font and height.
 */
#include "api/views/ApiMethodTag.h"

#include "api/ApiSidebarRules.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace mirelto {

ApiMethodTag::ApiMethodTag(const QString& method, double width, QWidget* parent)
    : QWidget(parent), method_(method), width_(width)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(ApiSidebarRules::methodLabel(method));
}

void ApiMethodTag::setMethod(const QString& method)
{
    method_ = method;
    // The size hint depends on the width and font alone, so a new method needs a repaint but no
    // new layout.
    setAccessibleName(ApiSidebarRules::methodLabel(method));
    update();
}

QFont ApiMethodTag::font()
{
    return Theme::monoFont(10, QFont::Bold);
}

double ApiMethodTag::height()
{
    return QFontMetricsF(font()).height();
}

QSize ApiMethodTag::sizeHint() const
{
    return {int(std::ceil(width_)), int(std::ceil(height()))};
}

void ApiMethodTag::paint(QPainter& painter, const QRectF& rect, const QString& method)
{
    // Restoring at the end also lifts the clip, which would otherwise cut what the caller draws
    // next.
    painter.save();
    painter.setFont(font());
    painter.setPen(Theme::method(method));
    painter.setClipRect(rect);
    // A method is a token; anything else an app or a file put there is
    // still drawn on one line.
    const QString label = ApiSidebarRules::rowText(ApiSidebarRules::methodLabel(method));
    const QString shown = QFontMetricsF(painter.font()).elidedText(label, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     BidiText::shown(shown, painter.layoutDirection()));
    painter.restore();
}

void ApiMethodTag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // height is the static line height, which hides QWidget's own.
    paint(p, QRectF(0, 0, width_, height()), method_);
}

} // namespace mirelto
