/*
 * Draws the frames of a layout snapshot scaled to the widget and turns pointer positions back into
 * node ids. Painting and hit testing each build a WireframeGeometry from the same snapshot and the
 * current size, so they agree after a resize. Mouse events only call onHover and onSelect; the
 * highlights change when the owner passes new ids to setState().
 */
#include "panels/views/Wireframe.h"

#include "panels/WireframeGeometry.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace mirelto {

QColor Wireframe::tint(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

Wireframe::Wireframe(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and hovering would report
    // nothing.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, true);
}

void Wireframe::setState(const LayoutSnapshot* snapshot, const std::optional<QString>& selected,
                         const std::optional<QString>& hover)
{
    // Kept as a pointer and read again by later paints and hit tests; null leaves just the
    // backdrop.
    snapshot_ = snapshot;
    selected_ = selected;
    hover_ = hover;
    update();
}

std::optional<QString> Wireframe::idAt(QPointF point) const
{
    if (!snapshot_ || !snapshot_->root)
        return std::nullopt;
    const WireframeGeometry g = WireframeGeometry::make(*snapshot_, size());
    const std::optional<QPointF> screen = g.toScreen(point);
    if (!screen)
        return std::nullopt;
    if (const LayoutNode* node = snapshot_->root->hit(*screen))
        return node->id;
    return std::nullopt;
}

void Wireframe::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // An empty stand-by snapshot lets the geometry be made and the backdrop drawn before there is
    // any layout.
    static const LayoutSnapshot none;
    const LayoutSnapshot& snapshot = snapshot_ ? *snapshot_ : none;
    const WireframeGeometry g = WireframeGeometry::make(snapshot, size());
    const bool dark = Theme::settings().palette().dark;

    QPainterPath backdrop;
    backdrop.addRoundedRect(g.drawing(), 14, 14);
    // Black at 89 of 255, about 35% opacity.
    p.fillPath(backdrop, QColor(0, 0, 0, 89));
    p.setPen(QPen(tint(Theme::fg(), dark ? 0.08 : 0.10), 1));
    p.drawPath(backdrop);

    auto box = [&](const LayoutNode& node, const QColor& stroke, const QColor& fill, double width) {
        if (!node.frame)
            return;
        const std::optional<QRectF> r = g.box(*node.frame);
        if (!r)
            return;
        p.fillRect(*r, fill);
        p.setPen(QPen(stroke, width));
        p.setBrush(Qt::NoBrush);
        p.drawRect(*r);
    };
    if (!snapshot.root)
        return;
    const QColor outline = tint(Theme::fg(), 0.16);
    // Painted from back to front: thin outlines, then the selected node, then the hovered one, so
    // the highlights stay on top.
    for (const LayoutNode* node : snapshot.root->hostFrames())
        box(*node, outline, Qt::transparent, 1);
    if (selected_)
        if (const LayoutNode* node = snapshot.root->find(*selected_))
            box(*node, Theme::accent(), tint(Theme::accent(), 0.18), 2);
    // A node both hovered and selected keeps the accent colour. An id that the snapshot no longer
    // has finds no node and draws nothing.
    if (hover_ && hover_ != selected_)
        if (const LayoutNode* node = snapshot.root->find(*hover_))
            box(*node, Theme::orange(), tint(Theme::orange(), 0.12), 2);
}

void Wireframe::report(const std::optional<QString>& id)
{
    // The outer optional tells "nothing reported yet" from "reported no node", so a first empty
    // result is still sent once.
    if (reported_ && *reported_ == id)
        return;
    reported_ = id;
    if (onHover)
        onHover(id);
}

void Wireframe::mouseMoveEvent(QMouseEvent* event)
{
    report(idAt(event->position()));
}

void Wireframe::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button clears the flag, so the left release that follows selects nothing.
    pressed_ = event->button() == Qt::LeftButton;
}

void Wireframe::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    // The node under the release point counts, even if the press began on another.
    if (const std::optional<QString> id = idAt(event->position()); id && onSelect)
        onSelect(*id);
}

void Wireframe::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    report(std::nullopt);
}

} // namespace mirelto
