/*
 * Lays out and paints the sidebar's rows from the model's roles, choosing the layout by the row's
 * kind. sizeHint reserves the heights that the paint methods fill, so a margin changed in one has
 * to change in the other. The static rect helpers work in left-to-right coordinates, and the
 * callers mirror their results for a right-to-left layout. helpEvent reuses the same rects and
 * fonts, so that tooltips agree with what was drawn.
 */
#include "app/views/SidebarDelegate.h"

#include "app/SidebarModel.h"
#include "localisation/Capitals.h"
#include "localisation/L10n.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Glass.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/RowMirror.h"
#include "ui/views/SelectionPlate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolTip>

namespace mirelto {

namespace {

using Kind = SidebarItem::Kind;

Kind kindOf(const QModelIndex& index)
{
    return static_cast<Kind>(index.data(SidebarModel::KindRole).toInt());
}

// Scales the alpha the colour already has instead of replacing it: 0.5 scaled by 0.85 gives 0.425.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

// Height of the painted part of a navigation row. The gap below it, `spacing`, is added in
// sizeHint and left unpainted.
constexpr int rowHeight = 30;
constexpr int padX = 9;

void drawSymbol(QPainter& p, const QString& name, const QRectF& frame, int size, const QColor& tint)
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = Symbols::pixmap(name, size, tint, dpr);
    if (pm.isNull())
        return;
    // A pixmap's width and height count device pixels, while the painter works in logical ones: 30
    // pixels at a ratio of 2 take up 15. Without the division the symbol would sit off centre on a
    // scaled screen.
    const QSizeF logical(pm.width() / dpr, pm.height() / dpr);
    p.drawPixmap(QPointF(frame.center().x() - logical.width() / 2, frame.center().y() - logical.height() / 2), pm);
}

QFont deviceTitleFont()
{
    return Theme::systemFont(12.5, QFont::DemiBold);
}

QFont deviceDetailFont()
{
    return Theme::systemFont(10.5);
}

} // namespace

QFont SidebarDelegate::sectionFont()
{
    QFont f = Theme::systemFont(10.5, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    return f;
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = option.rect.width();
    switch (kindOf(index)) {
    case Kind::section:
        // The 14 above and 5 below are the insets paintSection takes off again.
        return {width, 14 + QFontMetrics(sectionFont()).height() + 5};
    case Kind::empty:
        return {width, 4 + QFontMetrics(Theme::systemFont(12)).height() + 4 + spacing};
    case Kind::device: {
        // The text block is one line, or two with 1 pixel between them, and at least as tall as
        // the 20 pixel icon column. Title 16 and detail 13 high give 30, so the row is 7 + 30 + 7
        // + 2 = 46; the title alone gives 20 and a row of 36.
        int h = QFontMetrics(deviceTitleFont()).height();
        if (!index.data(SidebarModel::DetailRole).toString().isEmpty())
            h += 1 + QFontMetrics(deviceDetailFont()).height();
        return {width, 7 + std::max(h, 20) + 7 + spacing};
    }
    case Kind::tool:
    case Kind::plugin:
    case Kind::backend:
        break;
    }
    return {width, rowHeight + spacing};
}

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QPainter& p = *painter;
    // The row painters change font, pen, brush and opacity without putting them back. The restore
    // at the end keeps a dimmed device from fading the rows painted after it.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool hover = option.state & QStyle::State_MouseOver;
    const QRect r = option.rect;
    switch (kindOf(index)) {
    case Kind::section:
        paintSection(p, r, index);
        break;
    case Kind::empty:
        p.setFont(Theme::systemFont(12));
        p.setPen(Theme::secondaryText());
        p.drawText(r.adjusted(10, 4, -10, -4 - spacing), Qt::AlignLeft | Qt::AlignVCenter,
                   BidiText::shown(index.data(Qt::DisplayRole).toString(), p.layoutDirection()));
        break;
    case Kind::device:
        paintDevice(p, r, index, hover);
        // Drawn after the row so that the plate does not cover it, and shortened by the gap to
        // match the plate.
        if (option.state & QStyle::State_HasFocus)
            GlassPaint::focusRing(p, QRectF(r.x(), r.y(), r.width(), r.height() - spacing), 10);
        break;
    case Kind::tool:
    case Kind::plugin:
    case Kind::backend:
        paintNavigation(p, r, index, hover);
        if (option.state & QStyle::State_HasFocus)
            GlassPaint::focusRing(p, QRectF(r.x(), r.y(), r.width(), rowHeight), 8);
        break;
    }
    p.restore();
}

void SidebarDelegate::paintSection(QPainter& p, const QRect& r, const QModelIndex& index) const
{
    p.setFont(sectionFont());
    p.setPen(withAlpha(Theme::secondaryText(), 0.85));
    p.drawText(r.adjusted(padX, 14, -padX, -5), Qt::AlignLeft | Qt::AlignBottom,
               BidiText::shown(Capitals::of(index.data(Qt::DisplayRole).toString()), p.layoutDirection()));
}

// Left-to-right place of the badge, at least 20 wide so that one digit still makes a pill. In a
// row 240 wide at x 0, a text 8 wide gives max(20, 8 + 12) = 20 and a left edge of 240 - 9 - 20 =
// 211. The result is null without a badge, which navigationTitleRect tests for.
QRectF SidebarDelegate::badgeRect(const QRect& full, const QModelIndex& index)
{
    const QVariant badge = index.data(SidebarModel::BadgeRole);
    if (!badge.isValid())
        return {};
    const QFontMetricsF fm(Theme::monoFont(10, QFont::DemiBold));
    const qreal w = std::max<qreal>(20, fm.horizontalAdvance(badge.toString()) + 12);
    const qreal h = std::max<qreal>(16, fm.height());
    return QRectF(full.x() + full.width() - padX - w, full.y() + rowHeight / 2.0 - h / 2, w, h);
}

// The title runs from behind the icon to 4 pixels before the badge, or to the right padding
// without one. In a row 240 wide it starts at 9 + 20 + 10 = 39 and is 192 wide, or 168 with a 20
// pixel badge. A row too narrow gives width 0, not a negative one.
QRectF SidebarDelegate::navigationTitleRect(const QRect& full, const QModelIndex& index)
{
    const qreal left = full.x() + padX + 20 + 10;
    const QRectF badge = badgeRect(full, index);
    const qreal right = badge.isNull() ? full.x() + full.width() - padX : badge.left() - 4;
    return QRectF(left, full.y(), std::max<qreal>(0, right - left), rowHeight);
}

void SidebarDelegate::paintNavigation(QPainter& p, const QRect& full, const QModelIndex& index, bool hover) const
{
    const QRectF r(full.x(), full.y(), full.width(), rowHeight);
    const bool selected = index.data(SidebarModel::SelectedRole).toBool();
    SelectionPlate::paint(p, r, selected, hover, 8);

    const Qt::LayoutDirection direction = p.layoutDirection();
    // Frames are built left to right and mirrored only when drawn, so the arithmetic here needs no
    // case for direction.
    const QRectF iconFrame(r.x() + padX, r.y(), 20, r.height());
    drawSymbol(p, index.data(SidebarModel::IconRole).toString(), RowMirror::place(iconFrame, r, direction), 15,
               selected ? Glass::selectedIcon() : Theme::secondaryText());

    const QVariant badge = index.data(SidebarModel::BadgeRole);
    if (badge.isValid()) {
        const QString text = badge.toString();
        const bool alert = index.data(SidebarModel::AlertRole).toBool();
        const QFont font = Theme::monoFont(10, QFont::DemiBold);
        const QRectF pill = RowMirror::place(badgeRect(full, index), r, direction);
        const qreal h = pill.height();
        QColor fill;
        QColor ink;
        // An alert outranks the selection: a selected row with an alert keeps its red badge.
        if (alert) {
            fill = withAlpha(Theme::red(), 0.85);
            ink = Qt::white;
        } else if (selected) {
            fill = Theme::accent();
            ink = Theme::defaultAccent() ? QColor(3, 24, 28) : Theme::onAccent();
        } else {
            fill = withAlpha(Theme::fg(), 0.1);
            ink = Theme::secondaryText();
        }
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(pill, h / 2, h / 2);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(pill, Qt::AlignCenter, BidiText::shown(text, p.layoutDirection()));
    }

    p.setFont(titleFont(selected));
    p.setPen(selected ? Theme::text() : withAlpha(Theme::text(), 0.85));
    const QRectF titleRect = navigationTitleRect(full, index);
    // The title is cut first and then passed to BidiText, so the measuring is done on the plain
    // text, as in helpEvent.
    p.drawText(RowMirror::place(titleRect, r, direction), Qt::AlignLeft | Qt::AlignVCenter,
               BidiText::shown(p.fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                          int(titleRect.width())), p.layoutDirection()));
}

// Expects the full row, gap included, and takes the gap off itself. QRect::right() is x + width -
// 1, so a row 240 wide and 38 high at the origin gives x = 239 - 9 - 7 - 10 - 12 = 201 and y = (36
// - 12) / 2 = 12.
QRect SidebarDelegate::lockRect(const QRect& row)
{
    const int h = row.height() - spacing;
    // Right of the title, left of the status dot.
    return QRect(row.right() - padX - 7 - 10 - 12, row.y() + (h - 12) / 2, 12, 12);
}

void SidebarDelegate::paintDevice(QPainter& p, const QRect& full, const QModelIndex& index, bool hover) const
{
    const QRectF r(full.x(), full.y(), full.width(), full.height() - spacing);
    // Stays in force until paint() restores the painter, so it fades the plate, icon, texts and
    // the focus ring drawn after this method returns.
    if (index.data(SidebarModel::DimmedRole).toBool())
        p.setOpacity(0.5);
    SelectionPlate::paint(p, r, index.data(SidebarModel::SelectedRole).toBool(), hover, 10);

    const Qt::LayoutDirection direction = p.layoutDirection();
    const QRectF iconFrame(r.x() + padX, r.y(), 20, r.height());
    drawSymbol(p, index.data(SidebarModel::IconRole).toString(), RowMirror::place(iconFrame, r, direction), 16,
               Theme::secondaryText());

    // Status dot, then the open lock of a link without encryption.
    const qreal dot = 7;
    const QRectF dotRect(r.right() - padX - dot, r.center().y() - dot / 2, dot, dot);
    p.setPen(Qt::NoPen);
    p.setBrush(index.data(SidebarModel::ConnectedRole).toBool() ? Theme::green() : withAlpha(Theme::gray(), 0.6));
    p.drawEllipse(RowMirror::place(dotRect, r, direction));
    // The text stops 10 pixels before the dot, or 4 before the lock when there is one. In a row
    // 240 wide the dot starts at 224, so the limit is 214 without the lock and 197 with it.
    qreal right = dotRect.left() - 10;
    if (!index.data(SidebarModel::SecureRole).toBool()) {
        const QRect lock = lockRect(full);
        drawSymbol(p, Symbols::name("lock.open"), RowMirror::place(lock, r, direction), 11, Theme::orange());
        right = lock.left() - 4;
    }

    const qreal left = iconFrame.right() + 10;
    const qreal width = std::max<qreal>(0, right - left);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString detail = index.data(SidebarModel::DetailRole).toString();
    const QFontMetricsF tm(deviceTitleFont());
    const QFontMetricsF dm(deviceDetailFont());
    const qreal block = tm.height() + (detail.isEmpty() ? 0 : 1 + dm.height());
    // Title and detail are centred as one block, so a device without a detail has its title in the
    // middle of the row.
    qreal y = r.center().y() - block / 2;
    p.setFont(deviceTitleFont());
    p.setPen(Theme::text());
    p.drawText(RowMirror::place(QRectF(left, y, width, tm.height()), r, direction),
               Qt::AlignLeft | Qt::AlignVCenter,
               BidiText::shown(tm.elidedText(title, Qt::ElideRight, width), p.layoutDirection()));
    if (!detail.isEmpty()) {
        y += tm.height() + 1;
        p.setFont(deviceDetailFont());
        p.setPen(Theme::secondaryText());
        p.drawText(RowMirror::place(QRectF(left, y, width, dm.height()), r, direction),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   BidiText::shown(dm.elidedText(detail, Qt::ElideRight, width), p.layoutDirection()));
    }
}

// Shared by the painting and by helpEvent's measuring. The selected weight is wider, so a title
// may fit in one state and be cut in the other.
QFont SidebarDelegate::titleFont(bool selected)
{
    return Theme::systemFont(13, selected ? QFont::Medium : QFont::Normal);
}

bool SidebarDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    // A tool or plugin title that the row cuts shows whole.
    if (event && event->type() == QEvent::ToolTip && index.isValid()
        && (kindOf(index) == Kind::tool || kindOf(index) == Kind::plugin || kindOf(index) == Kind::backend)) {
        const QString title = index.data(Qt::DisplayRole).toString();
        const QFontMetricsF fm(titleFont(index.data(SidebarModel::SelectedRole).toBool()));
        // The rect is not mirrored here, since mirroring moves it and leaves its width alone.
        if (fm.horizontalAdvance(title) > navigationTitleRect(option.rect, index).width()) {
            QToolTip::showText(event->globalPos(), title, view);
            return true;
        }
        // Takes away a tip left by another row. Returning true keeps the base class from showing
        // one of its own.
        QToolTip::hideText();
        return true;
    }
    // The lock's rect is mirrored as in painting and grown by 3 on each side, so the 12 pixel
    // glyph answers over 18 by 18 pixels.
    if (event && index.isValid() && kindOf(index) == Kind::device && !index.data(SidebarModel::SecureRole).toBool()
        && QStyle::visualRect(option.direction, option.rect, lockRect(option.rect))
               .adjusted(-3, -3, 3, 3)
               .contains(event->pos())) {
        QToolTip::showText(event->globalPos(),
                           L10n::tr("Old SDK without encryption. Update the MirelTo SDK in this app.",
                                    "Старый SDK без шифрования. Обновите MirelTo SDK в этом приложении."),
                           view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace mirelto
