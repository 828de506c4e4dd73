/*
 * Paints one log row of a list view as a single line: direction arrow, time, optional event tag,
 * text and byte size. paint() reads its data from the model roles and lays the row out from both
 * ends: x moves right past each part drawn, right moves left past the size, and the text gets what
 * remains between them. The arrow's icon and colour come from two functions that share the same
 * direction cases.
 */
#include "backend/views/RealtimeRowDelegate.h"

#include "backend/RealtimeLogModel.h"
#include "ui/BidiText.h"
#include "ui/ByteSize.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SelectionPlate.h"

#include <QFontMetrics>
#include <QListView>
#include <QPainter>

#include <cmath>

namespace mirelto {

// The return after the switch serves system rows and also a value outside the enum, which paint()
// could pass because it casts a plain int from the model.
QString RealtimeArrow::icon(RealtimeDirection direction)
{
    switch (direction) {
    case RealtimeDirection::incoming:
        return Symbols::name("arrow.down");
    case RealtimeDirection::outgoing:
        return Symbols::name("arrow.up");
    case RealtimeDirection::system:
        break;
    }
    return Symbols::name("info.circle");
}

QColor RealtimeArrow::color(RealtimeDirection direction)
{
    switch (direction) {
    case RealtimeDirection::incoming:
        return Theme::green();
    case RealtimeDirection::outgoing:
        return Theme::blue();
    case RealtimeDirection::system:
        break;
    }
    return Theme::secondaryText();
}

// The view is also the QObject parent, so it owns the delegate and view_ stays valid as long as
// the delegate is in use.
RealtimeRowDelegate::RealtimeRowDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) { }

QSize RealtimeRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // One line of text with 2 points above and below, and room for a tag.
    const int line = QFontMetrics(Theme::monoFont(12)).height();
    // The floor of 16 is the tag height used in paint(). A font line of 15 gives 16 + 6 = 22, and
    // one of 19 gives 25.
    return {view_->viewport()->width(), std::max(line, 16) + 4 + 2};
}

void RealtimeRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view uses the same painter for other rows, so the pen, font and hints set here are
    // undone by restore() at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hover = option.state.testFlag(QStyle::State_MouseOver);
    if (selected || hover)
        SelectionPlate::paint(*p, QRectF(r).adjusted(2, 0.5, -2, -0.5), selected, hover, 5);

    const auto direction = RealtimeDirection(index.data(RealtimeLogModel::DirectionRole).toInt());
    const bool system = direction == RealtimeDirection::system;
    const int middle = r.top() + r.height() / 2;
    int x = r.left() + inset;

    const QFont arrowFont = Theme::systemFont(11, QFont::DemiBold);
    const int arrowSize = QFontMetrics(arrowFont).ascent();
    p->drawPixmap(QRect(x + (arrowWidth - arrowSize) / 2, middle - arrowSize / 2, arrowSize, arrowSize),
                  Symbols::pixmap(RealtimeArrow::icon(direction), arrowSize, RealtimeArrow::color(direction),
                                  view_->devicePixelRatioF()));
    x += arrowWidth + gap;

    const QFont timeFont = Theme::monoFont(11);
    const QFontMetrics timeMetrics(timeFont);
    // A negative width means not measured yet. The sample has the full digit pattern in a
    // monospaced font, so one measurement is reused and the columns after the time line up across
    // rows.
    if (timeWidth_ < 0)
        timeWidth_ = timeMetrics.horizontalAdvance(QStringLiteral("00:00:00.000"));
    p->setFont(timeFont);
    p->setPen(Theme::secondaryText());
    p->drawText(QRect(x, r.top(), timeWidth_, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                BidiText::shown(RealtimeLogModel::timeText(index.data(RealtimeLogModel::TimeRole).toLongLong()),
                                p->layoutDirection()));
    x += timeWidth_ + gap;

    const QString event = index.data(RealtimeLogModel::EventRole).toString();
    // Unnamed events and plain "message" events get no tag, so their text starts straight after
    // the time.
    if (!event.isEmpty() && event != u"message") {
        const QFont tagFont = Theme::monoFont(10, QFont::DemiBold);
        const QString shown = QFontMetrics(tagFont).elidedText(event, Qt::ElideRight, 160);
        // The 10 is the 5 of padding taken off each side when the text is drawn. Rounding up keeps
        // the last glyph from being cut: 42.3 + 10 becomes 53.
        const int width = int(std::ceil(QFontMetricsF(tagFont).horizontalAdvance(shown) + 10));
        const QRectF tag(x, middle - 8, width, 16);
        const QColor purple = Theme::purple();
        GlassPaint::fill(*p, tag, 4, GlassPaint::alpha(purple, 0.12));
        p->setFont(tagFont);
        p->setPen(purple);
        p->drawText(tag.adjusted(5, 0, -5, 0), Qt::AlignCenter | Qt::TextSingleLine,
                    BidiText::shown(shown, p->layoutDirection()));
        x += width + gap;
    }

    // System rows show no size, so their text may run up to this edge; other rows pull it in
    // below.
    int right = r.right() - inset;
    if (!system) {
        const QFont sizeFont = Theme::monoFont(10.5);
        const QString size = ByteSize::format(index.data(RealtimeLogModel::SizeRole).toLongLong());
        const int width = QFontMetrics(sizeFont).horizontalAdvance(size);
        p->setFont(sizeFont);
        p->setPen(Theme::secondaryText());
        p->drawText(QRect(right - width, r.top(), width, r.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                    BidiText::shown(size, p->layoutDirection()));
        right -= width + 6;
    }

    QFont textFont = Theme::monoFont(12);
    // Set before the metrics are made, so that eliding measures the same slanted font that is
    // drawn.
    textFont.setItalic(system);
    const QFontMetrics textMetrics(textFont);
    // In a narrow row x can pass right; with x at 300 and right at 280 the width becomes 0 instead
    // of -20.
    const QRect textRect(x, r.top(), std::max(0, right - x), r.height());
    p->setFont(textFont);
    p->setPen(system ? Theme::secondaryText() : Theme::text());
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                BidiText::shown(textMetrics.elidedText(index.data(RealtimeLogModel::RowTextRole).toString(), Qt::ElideRight,
                                       textRect.width()), p->layoutDirection()));
    p->restore();
}

} // namespace mirelto
