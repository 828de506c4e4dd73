/*
 * Sizes and paints the lines of the JSON tree, reading text, kind and depth through the model's
 * roles. `sizeHint` works from the viewport's width, since a line's height depends on how its
 * value wraps, while `paint` works from the rectangle it is given. Both cap the key at the same
 * share of the width and both hand long values to `PanelText` with the same line limit, so a
 * change to the gap, padding or cap must be made for both.
 */
#include "panels/views/JSONTreeDelegate.h"

#include "panels/JSONTreeModel.h"
#include "panels/views/PanelText.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/SelectionPlate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTreeView>

#include <algorithm>

namespace mirelto {

namespace {

using LineKind = JSONTreeModel::LineKind;

LineKind kindOf(const QModelIndex& index)
{
    return LineKind(index.data(JSONTreeModel::KindRole).toInt());
}

// A key of any length takes at most this share of the line.
constexpr double labelShare = 0.45;

} // namespace

JSONTreeDelegate::JSONTreeDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(view) { }

QFont JSONTreeDelegate::font()
{
    return Theme::monoFont(12);
}

QColor JSONTreeDelegate::colorOf(const QModelIndex& index)
{
    // Without a default case, a compiler that checks enum switches can point out a kind added
    // later. Arrays, objects and the more line leave the switch for the secondary colour.
    switch (kindOf(index)) {
    case LineKind::boolean:
    case LineKind::null:
        return Theme::jsonBool();
    case LineKind::number:
        return Theme::jsonNumber();
    case LineKind::string:
        return Theme::jsonString();
    case LineKind::array:
    case LineKind::object:
    case LineKind::more:
        break;
    }
    return Theme::secondaryText();
}

QString JSONTreeDelegate::labelText(const QModelIndex& index)
{
    return index.data(JSONTreeModel::LabelRole).toString() + u':';
}

// Takes the indentation, the key and the gap off the viewport's width. With an indentation of 16,
// depth 2, a decorated root, a viewport of 400 and a key of 60, the left edge is 48 and the value
// gets 400 - 48 - 60 - 6 - 4 = 282. In a very narrow view it stays at 40, so the text still has a
// width to wrap in.
int JSONTreeDelegate::valueWidth(const QModelIndex& index, int labelWidth) const
{
    const int depth = index.data(JSONTreeModel::DepthRole).toInt();
    const int left = view_->indentation() * (depth + (view_->rootIsDecorated() ? 1 : 0));
    return std::max(40, view_->viewport()->width() - left - labelWidth - gap - 4);
}

QSize JSONTreeDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QFont f = font();
    const QFontMetrics fm(f);
    const int line = fm.height();
    // The more line has no key and is a single line of text, so it needs no wrapping.
    if (kindOf(index) == LineKind::more)
        return {fm.horizontalAdvance(index.data().toString()), line + 2 * padY};
    const QString label = labelText(index);
    const QString value = index.data().toString();
    const int depth = index.data(JSONTreeModel::DepthRole).toInt();
    const int room = view_->viewport()->width() - view_->indentation() * (depth + 1);
    // Only the first 512 characters are measured, which bounds the cost of a huge key. With 352
    // pixels of room the cap is int(352 * 0.45) = 158.
    const int labelWidth = std::min(fm.horizontalAdvance(label.left(512)), std::max(40, int(room * labelShare)));
    const int width = valueWidth(index, labelWidth);
    int h = line;
    // Most values are short and on one line: no layout needed.
    if (value.contains(u'\n') || fm.horizontalAdvance(value.left(512)) > width)
        h = PanelText::height(value, f, width, JSONTreeModel::valueTextLines);
    // The width is only a hint, so 80 characters of the value are enough for it; the height is
    // what the wrapping above worked out.
    return {labelWidth + gap + fm.horizontalAdvance(value.left(80)), h + 2 * padY};
}

void JSONTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect r = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hover = option.state.testFlag(QStyle::State_MouseOver);
    if (selected || hover)
        SelectionPlate::paint(*painter, QRectF(r).adjusted(0, 0.5, -2, -0.5), selected, hover, 5);
    const QFont f = font();
    painter->setFont(f);
    // Measured on the device painted on, whose resolution may differ.
    const QFontMetrics fm = painter->fontMetrics();
    const QRect inner = r.adjusted(2, padY, -4, -padY);
    if (kindOf(index) == LineKind::more) {
        painter->setPen(Theme::secondaryText());
        painter->drawText(QPointF(inner.left(), inner.top() + fm.ascent()),
                          BidiText::shown(index.data().toString(), painter->layoutDirection()));
        // This early return needs its own restore to match the save at the top.
        painter->restore();
        return;
    }
    const QString label = labelText(index);
    const int cap = std::max(40, int(r.width() * labelShare));
    const int natural = fm.horizontalAdvance(label.left(512));
    const int labelWidth = std::min(natural, cap);
    painter->setPen(Theme::jsonKey());
    // A key over the cap loses its middle, so its start and its closing colon stay in sight. It is
    // cut to 4096 characters first, to keep the eliding cheap.
    painter->drawText(QPointF(inner.left(), inner.top() + fm.ascent()),
                      BidiText::shown(natural <= cap ? label : fm.elidedText(label.left(4096), Qt::ElideMiddle, cap),
                                      painter->layoutDirection()));
    // The value starts where the key really ends, not at the cap, so short keys leave it more
    // room. The width is kept at 1 or more when the key takes up the line.
    const QRect valueRect(inner.left() + labelWidth + gap, inner.top(), std::max(1, inner.width() - labelWidth - gap),
                          inner.height());
    PanelText::draw(*painter, valueRect, index.data().toString(), f, colorOf(index), JSONTreeModel::valueTextLines);
    painter->restore();
}

} // namespace mirelto
