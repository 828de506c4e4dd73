/*
 * Paints a connection row and turns a left press and release inside it into one call of the stored
 * action. The enter, leave and press handlers keep hover_ and pressed_; paintEvent reads hover_
 * and active_, and the child labels draw the texts on top. active_ is set at construction alone,
 * so a row whose state changes has to be made again.
 */
#include "db/views/DBConnectionRow.h"

#include "db/views/DBSessionView.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/ElidedLabel.h"
#include "ui/views/Glass.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SelectionPlate.h"
#include "ui/views/StatusDot.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace mirelto {

DBConnectionRow::DBConnectionRow(DBConnection connection, bool active, std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , connection_(std::move(connection))
    , active_(active)
    , action_(std::move(action))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setToolTip(kindName(connection_.kind) + QStringLiteral(" · ") + connection_.subtitle());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 6, 9, 6);
    row->setSpacing(9);
    // Drawn by paintEvent, so it follows the theme with the plate.
    icon_ = new QWidget(this);
    // An empty placeholder: the layout gives it a place, and paintEvent draws the symbol into its
    // geometry().
    icon_->setFixedSize(18, 18);
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    name_ = new ElidedLabel(connection_.displayName(), ThemedLabel::primary(),
                            [] { return Theme::systemFont(12.5, QFont::Medium); }, this);
    subtitle_ = new ElidedLabel(connection_.subtitle(), ThemedLabel::secondary(), [] { return Theme::systemFont(10.5); },
                                this);
    for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(subtitle_)}) {
        // Presses over the texts reach the row itself, in the row's coordinates.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(w);
    }
    row->addLayout(texts, 1);
    row->addSpacing(4);
    if (active_) {
        dot_ = new StatusDot(Theme::green(), this);
        row->addWidget(dot_, 0, Qt::AlignVCenter);
    }
    // The dot keeps the colour it was given and needs the new one; iconColor() is asked at each
    // paint, so update() is enough.
    connect(&Theme::settings(), &AppearanceSettings::changed, this, [this] {
        if (dot_)
            dot_->setColor(Theme::green());
        update();
    });
}

QString DBConnectionRow::kindName(DBKind kind)
{
    switch (kind) {
    case DBKind::postgres:
        return QStringLiteral("PostgreSQL");
    case DBKind::sqlite:
        return QStringLiteral("SQLite");
    case DBKind::redis:
        return QStringLiteral("Redis");
    }
    return {};
}

QColor DBConnectionRow::iconColor() const
{
    return active_ ? Glass::selectedIcon() : Theme::secondaryText();
}

void DBConnectionRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SelectionPlate::paint(p, QRectF(rect()), active_, hover_, 9);
    GlassPaint::symbol(p, QRectF(icon_->geometry()), DBSessionView::kindIcon(connection_.kind), 13, iconColor());
}

void DBConnectionRow::enterEvent(QEnterEvent* event)
{
    hover_ = true;
    update();
    QWidget::enterEvent(event);
}

void DBConnectionRow::leaveEvent(QEvent* event)
{
    hover_ = false;
    // Leaving drops the press too, so a release that arrives afterwards is no click.
    pressed_ = false;
    update();
    QWidget::leaveEvent(event);
}

void DBConnectionRow::mousePressEvent(QMouseEvent* event)
{
    // Another button pressed while the left one is held clears the flag and cancels the click.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void DBConnectionRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off cancels: in a row 40 high, a release at y = 45 fails the rect() test.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    // The action may rebuild the list, this row with it.
    if (click && action_) {
        // The copy keeps the callable alive while it runs, even if action_ goes with the row; no
        // member may be touched after the call.
        auto action = action_;
        action();
    }
}

void DBConnectionRow::contextMenuEvent(QContextMenuEvent* event)
{
    Q_EMIT menuRequested(event->globalPos());
    event->accept();
}

} // namespace mirelto
