/*
 * Paints standard widgets through Fusion and adjusts contrast and text order on the way. Check and
 * radio indicators are painted entirely here, while line edits, command buttons, combo boxes and
 * spin boxes are painted by Fusion first and then get a thin rim on top. Text is passed through
 * BidiText::shown before it reaches the base class, with the painter's layout direction as its
 * guide. Colours are read from Theme during each paint and nothing is kept between paints, so a
 * repaint is enough to show a new theme.
 */
#include "ui/views/ApplicationStyle.h"

#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace mirelto {

namespace {

// The radius of the frames Fusion draws.
constexpr double kFrameRadius = 2.5;

// Works from the option's state flags alone. On and mixed share the accent fill and differ only in
// the mark; the save and restore around the body keep pen, brush and opacity from leaking into the
// caller's painter.
void indicator(QPainter* p, const QStyleOption* option, bool round)
{
    using namespace GlassPaint;
    const bool on = option->state & QStyle::State_On;
    const bool mixed = option->state & QStyle::State_NoChange;
    const bool enabled = option->state & QStyle::State_Enabled;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        p->setOpacity(0.45);
    // Half a unit in on each side puts a one-unit pen on whole pixels: a 16-wide rect at 0 gives a
    // box from 0.5 to 15.5, whose rim covers pixels 0 and 15.
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    if (round)
        shape.addEllipse(box);
    else
        shape.addRoundedRect(box, 3, 3);
    const QColor accent = Theme::accent();
    const bool filled = on || mixed;
    p->fillPath(shape, filled ? accent : (dark() ? black(0.25) : white(0.9)));
    // The pressed tint goes over the fill but under the rim and mark, which keep their full
    // contrast.
    if (option->state & QStyle::State_Sunken)
        p->fillPath(shape, alpha(Theme::fg(), 0.10));
    // A circle's edge covers its pixels only in part: a little wider there.
    p->setPen(QPen(filled ? (standsOut(accent) ? accent : outlineOf(accent)) : controlRim(), round ? 1.5 : 1));
    p->setBrush(Qt::NoBrush);
    p->drawPath(shape);
    const QColor mark = Theme::onAccent();
    // The mark keeps 22 percent clear on each side: a box 15 wide leaves 3.3 at either edge and
    // 8.4 for the mark.
    const QRectF r = box.adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22, -box.height() * 0.22);
    // The order decides when flags overlap: a round indicator that is on gets the dot, and mixed
    // is tested before on, so a square one with both flags shows the dash and not the tick.
    if (round && on) {
        p->setPen(Qt::NoPen);
        p->setBrush(mark);
        p->drawEllipse(box.center(), box.width() * 0.2, box.height() * 0.2);
    } else if (mixed) {
        p->setPen(QPen(mark, 1.6, Qt::SolidLine, Qt::RoundCap));
        p->drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    } else if (on) {
        p->setPen(QPen(mark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(r.left(), r.center().y());
        tick.lineTo(r.left() + r.width() * 0.38, r.bottom());
        tick.lineTo(r.right(), r.top());
        p->drawPath(tick);
    }
    p->restore();
}

// The rim over the frame Fusion drew, which stands out too little on dark grounds.
void rim(QPainter* p, const QRect& rect)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(GlassPaint::controlRim(), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kFrameRadius, kFrameRadius);
    p->restore();
}

} // namespace

// The proxy takes ownership of the Fusion style it is given.
ApplicationStyle::ApplicationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
        indicator(painter, option, false);
        return;
    case PE_IndicatorRadioButton:
        indicator(painter, option, true);
        return;
    case PE_FrameLineEdit:
        // Fusion must paint first, as its own frame would otherwise cover the rim.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        rim(painter, option->rect);
        return;
    case PE_PanelButtonCommand:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        rim(painter, option->rect);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void ApplicationStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    // Rows of standard lists and tables: their texts isolated as well. A
    // painter lays text out in the application's direction, whatever the
    // widget's.
    if (element == CE_ItemViewItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
            // The option is const and belongs to the caller, so the text is replaced in a copy;
            // the model's data stays as it is.
            QStyleOptionViewItem isolated = *item;
            isolated.text = BidiText::shown(item->text, painter->layoutDirection());
            QProxyStyle::drawControl(element, &isolated, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ApplicationStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ComboBox || control == CC_SpinBox) {
        // Each cast gives null for an option of another type, so at most one of the two is set.
        // Controls that ask for no frame get no rim either.
        const auto* frame = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
        if ((frame && frame->frame) || (spin && spin->frame))
            rim(painter, option->rect);
    }
}

void ApplicationStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                    bool enabled, const QString& text, QPalette::ColorRole textRole) const
{
    // A caller that forces left-to-right has already settled the order, so its text goes through
    // unchanged.
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled,
                              (flags & Qt::TextForceLeftToRight) ? text : BidiText::shown(text, painter->layoutDirection()),
                              textRole);
}

} // namespace mirelto
