/*
 * Draws one row of a list of shares and turns clicks on it into button presses. The buttons are
 * painted shapes, not widgets: buttonRect() works out where each one lies, and painting, clicking
 * and the tooltip all ask it, so the three cannot drift apart. An empty rectangle means that the
 * row has no such button. A left release inside a button emits pressed() with the share's id,
 * unless enabled() turns it down.
 */
#include "account/views/ShareRowDelegate.h"

#include "account/ShareLists.h"
#include "localisation/L10n.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/GlassPaint.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace mirelto {

namespace {

constexpr int padX = 4;
constexpr int iconWidth = 20;
// Kept free both between the icon and the texts and between the texts and the first button.
constexpr int gap = 10;
constexpr int buttonHeight = 24;
// The side of the square that takes the click; the symbol painted in it is smaller, 14 a side.
constexpr int trashSide = 24;

// Measuring in textButton() and painting must use the same style, or the titles would not fit
// their backgrounds. It is built on the first call and kept.
const ButtonStyle& buttonStyle()
{
    static const ButtonStyle style = GlassButtonStyle{double(buttonHeight)};
    return style;
}

// Dismiss has no title because it is painted as a symbol, so it falls through to the empty string.
QString buttonTitle(ShareRowDelegate::Button which)
{
    switch (which) {
    case ShareRowDelegate::Button::open:
        return L10n::tr("Open", "Открыть");
    case ShareRowDelegate::Button::revoke:
        return L10n::tr("Revoke", "Отозвать");
    case ShareRowDelegate::Button::dismiss:
        break;
    }
    return {};
}

// A row without a ShareListModel behind it, such as one from an invalid index, counts as received.
bool received(const QModelIndex& index)
{
    const auto* model = qobject_cast<const ShareListModel*>(index.model());
    return !model || model->side() == ShareListModel::Side::received;
}

} // namespace

ShareRowDelegate::ShareRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Gives the size and the vertical place only: x stays 0 until the caller moves the rectangle. The
// width is rounded up so that the title is not cut, so an advance of 31.2 with paddings of 10
// makes 52.
QRect ShareRowDelegate::textButton(const QRect& row, const QString& title) const
{
    const auto m = ButtonLook::metrics(buttonStyle());
    const int width = int(std::ceil(QFontMetricsF(m.font).horizontalAdvance(title) + 2 * m.paddingX));
    return QRect(0, row.center().y() - buttonHeight / 2 + 1, width, buttonHeight);
}

// Received rows have open and dismiss, sent rows have revoke while the share is live.
// QRect::right() is the last pixel inside, hence the + 1 terms: in a row from 0 to 399 the trash
// spans 372 to 395, and open ends at 366. A button the row lacks gives an empty rectangle.
QRect ShareRowDelegate::buttonRect(const QRect& row, const QModelIndex& index, Button which) const
{
    const int right = row.right() - padX;
    if (received(index)) {
        const QRect trash(right - trashSide + 1, row.center().y() - trashSide / 2 + 1, trashSide, trashSide);
        if (which == Button::dismiss)
            return trash;
        if (which != Button::open)
            return {};
        QRect open = textButton(row, buttonTitle(Button::open));
        open.moveRight(trash.left() - 6);
        return open;
    }
    if (which != Button::revoke || !index.data(ShareListModel::LiveRole).toBool())
        return {};
    QRect revoke = textButton(row, buttonTitle(Button::revoke));
    revoke.moveRight(right);
    return revoke;
}

// Only open waits for a running operation; revoke and dismiss can be pressed meanwhile.
bool ShareRowDelegate::enabled(const QModelIndex& index, Button which) const
{
    if (which == Button::open)
        return !working_ && index.data(ShareListModel::OpenableRole).toBool();
    return true;
}

QSize ShareRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), rowHeight};
}

// Everything changed on the painter is undone by the closing restore(), since the view goes on to
// use it for other rows.
void ShareRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect row = option.rect;
    if (index.data(ShareListModel::DimmedRole).toBool())
        p.setOpacity(0.5);

    const QString symbol = index.data(ShareListModel::SymbolRole).toString();
    // This is a QRectF, whose right() is left plus width, so in a row starting at 0 the icon ends
    // at 24 and the texts start at 34.
    const QRectF iconBox(row.left() + padX, row.center().y() - 8, iconWidth, 16);
    GlassPaint::symbol(p, QRectF(iconBox.center().x() - 8, iconBox.top(), 16, 16), symbol, 13, Theme::accent());

    // The texts end before the first button.
    int textRight = row.right() - padX;
    for (Button b : {Button::open, Button::dismiss, Button::revoke}) {
        const QRect r = buttonRect(row, index, b);
        if (!r.isEmpty())
            textRight = std::min(textRight, r.left() - gap);
    }
    const int textLeft = int(iconBox.right()) + gap;
    // A row too narrow for its buttons would give a negative width, so it stops at 0.
    const int width = std::max(0, textRight - textLeft);
    const QFont titleFont = Theme::systemFont(13, index.data(ShareListModel::UnreadRole).toBool() ? QFont::DemiBold
                                                                                                   : QFont::Normal);
    const QFont detailFont = Theme::systemFont(11);
    const QFontMetrics tm(titleFont);
    const QFontMetrics dm(detailFont);
    // Both lines and the 2 between them are centred as one block, so the pair stays in the middle
    // whatever the font heights are.
    const int block = tm.height() + 2 + dm.height();
    const int top = row.center().y() - block / 2 + 1;
    p.setFont(titleFont);
    p.setPen(Theme::text());
    p.drawText(QRect(textLeft, top, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               BidiText::shown(tm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width),
                               p.layoutDirection()));
    p.setFont(detailFont);
    p.setPen(Theme::secondaryText());
    p.drawText(QRect(textLeft, top + tm.height() + 2, width, dm.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               BidiText::shown(dm.elidedText(index.data(ShareListModel::DetailRole).toString(), Qt::ElideRight, width),
                               p.layoutDirection()));

    const auto m = ButtonLook::metrics(buttonStyle());
    // Dismiss is left out here because it has no background or title; its symbol is painted after
    // the loop.
    for (Button b : {Button::open, Button::revoke}) {
        const QRect r = buttonRect(row, index, b);
        if (r.isEmpty())
            continue;
        p.save();
        // setOpacity() replaces the old value, so the dimming of the row is multiplied in: a
        // disabled button in a dimmed row is painted at 0.5 * 0.45 = 0.225.
        if (!enabled(index, b))
            p.setOpacity(p.opacity() * 0.45);
        ButtonLook::paintBackground(p, r, buttonStyle(), false);
        p.setFont(m.font);
        p.setPen(m.labelColor);
        p.drawText(r, Qt::AlignCenter, BidiText::shown(buttonTitle(b), p.layoutDirection()));
        p.restore();
    }
    const QRect trash = buttonRect(row, index, Button::dismiss);
    if (!trash.isEmpty())
        GlassPaint::symbol(p, QRectF(trash.center().x() - 7, trash.center().y() - 7, 14, 14), Symbols::name("trash"),
                           12, Theme::secondaryText());

    // Back to full opacity, so that the divider looks the same under dimmed rows. The half pixel
    // puts the line in the middle of the last pixel row, where antialiasing does not smear it over
    // two.
    p.setOpacity(1);
    p.setPen(QPen(GlassPaint::alpha(Theme::fg(), 0.1), 1));
    p.drawLine(QPointF(row.left(), row.bottom() + 0.5), QPointF(row.right() + 1, row.bottom() + 0.5));
    p.restore();
}

bool ShareRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    for (Button b : {Button::open, Button::dismiss, Button::revoke}) {
        const QRect r = buttonRect(option.rect, index, b);
        if (!r.isEmpty() && r.contains(mouse->position().toPoint())) {
            // A disabled button still consumes the click. The signal carries the id, not the
            // index, and the index is not used after it, so a receiver may change the list.
            if (enabled(index, b))
                Q_EMIT pressed(b, index.data(ShareListModel::IdRole).toString());
            return true;
        }
    }
    return false;
}

// Rows without a dismiss button give an empty rectangle, which contains no point, and so fall to
// the default handling.
bool ShareRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && buttonRect(option.rect, index, Button::dismiss).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), L10n::tr("Remove from the list", "Убрать из списка"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace mirelto
