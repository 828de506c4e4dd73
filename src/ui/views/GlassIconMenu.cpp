/*
 * Runs a button that shows a symbol on a glass plate and opens a menu below itself. Mouse clicks
 * come through the clicked signal and keys through keyPressEvent, and both end in openMenu, which
 * does nothing without a menu. The focus handler notes how focus arrived, and painting reads that
 * note.
 */
#include "ui/views/GlassIconMenu.h"

#include "ui/Theme.h"
#include "ui/views/Glass.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/PopupPlace.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace mirelto {

GlassIconMenu::GlassIconMenu(const QString& icon, double size, double radius, std::optional<QColor> tint, QMenu* menu,
                             QWidget* parent)
    : QAbstractButton(parent), icon_(icon), size_(size), radius_(radius), tint_(tint), menu_(menu)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A menu without a parent is adopted, so it is destroyed with the button. Its window flags are
    // passed along because setParent would otherwise reset them and the menu would no longer be a
    // popup.
    if (menu_ && !menu_->parent())
        menu_->setParent(this, menu_->windowFlags());
    connect(this, &QAbstractButton::clicked, this, &GlassIconMenu::openMenu);
}

QSize GlassIconMenu::sizeHint() const
{
    const int s = int(std::ceil(size_));
    return {s, s};
}

void GlassIconMenu::setIcon(const QString& icon)
{
    icon_ = icon;
    update();
}

void GlassIconMenu::setTint(std::optional<QColor> tint)
{
    tint_ = tint;
    update();
}

void GlassIconMenu::openMenu()
{
    if (!menu_)
        return;
    menu_->popup(PopupPlace::below(*this, menu_->sizeHint(), 2));
}

void GlassIconMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    Glass::control(p, r, radius_, false);
    GlassPaint::symbol(p, r, icon_, symbolPoints(), tint_ ? *tint_ : GlassPaint::alpha(Theme::text(), 0.85));
    if (hasFocus() && keyboardFocus_)
        GlassPaint::focusRing(p, r, radius_);
}

void GlassIconMenu::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
    case Qt::Key_Space:
        // The base class does not see these keys, so Space acts on press rather than release and
        // clicked is not emitted.
        openMenu();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void GlassIconMenu::focusInEvent(QFocusEvent* event)
{
    // Only Tab and Shift+Tab count, so focus gained by a mouse click shows no ring.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

} // namespace mirelto
