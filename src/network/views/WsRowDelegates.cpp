/*
 * Paints the rows of the connection and frame lists and works out their heights. A connection
 * row's height follows from the fonts and the paddings that paint() uses too. A frame row is taken
 * to be one line tall until measure() finds through lines() whether its data needs two. That count
 * is stored by frame id; sizeHint() reads it without measuring, and paint() places the parts by
 * geometry(). The stored counts hold for one viewport width, heightsWidth_, and are dropped once a
 * row is measured at another.
 */
#include "network/views/WsRowDelegates.h"

#include "network/WsConnectionsModel.h"
#include "network/WsFramesModel.h"
#include "network/views/WebSocketView.h"
#include "panels/views/PanelText.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Pretty.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SelectionPlate.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QListView>
#include <QPainter>

namespace mirelto {

namespace {

// Shared by sizeHint() and paint(), so the height reserved for the caption is that of the font it
// is drawn in.
QFont captionFont()
{
    return Theme::systemFont(11);
}

// Used for measuring and for painting alike: the width of this text decides how much room the data
// gets, so both must see the same string.
QString sizeText(const QModelIndex& index)
{
    return Pretty::bytes(WsConnectionsModel::wholeBytes(index.data(WsFramesModel::SizeRole).toDouble()));
}

} // namespace

QSize WsConnectionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int line = QFontMetrics(Theme::monoFont(12)).height();
    if (index.row() == 0)
        return {option.rect.width(), line + 12};
    // Six pixels above and below, and two between the lines, as paint() places them. With a 16
    // pixel URL line and a 14 pixel caption the row is 16 + 2 + 14 + 12 = 44 tall.
    return {option.rect.width(), line + 2 + QFontMetrics(captionFont()).height() + 12};
}

void WsConnectionDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(option.rect).adjusted(4, 1, -4, -1);
    if (option.state.testFlag(QStyle::State_Selected)) {
        p->setPen(Qt::NoPen);
        p->setBrush(GlassPaint::alpha(Theme::accent(), GlassPaint::dark() ? 0.12 : 0.14));
        p->drawRoundedRect(plate, 6, 6);
    } else if (option.state.testFlag(QStyle::State_MouseOver)) {
        SelectionPlate::paint(*p, plate, false, true, 6);
    }
    const QFont mono = Theme::monoFont(12);
    const QFontMetrics fm(mono);
    const int top = option.rect.top() + 6;
    int x = option.rect.left() + 12;
    const int right = option.rect.right() - 10;
    // The first row has no dot or caption, so its title is centred in the whole height and
    // painting ends here. The early return needs its own restore().
    if (index.row() == 0) {
        p->setFont(Theme::systemFont(12.5));
        p->setPen(Theme::text());
        p->drawText(QRect(x, option.rect.top(), right - x, option.rect.height()),
                    Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    BidiText::shown(index.data(WsConnectionsModel::UrlRole).toString(), p->layoutDirection()));
        p->restore();
        return;
    }
    p->setPen(Qt::NoPen);
    p->setBrush(WebSocketView::stateColor(index.data(WsConnectionsModel::StateRole).toString()));
    p->drawEllipse(QRectF(x, top + 5, 6, 6));
    // Past the dot and a gap as wide as the dot. In a row from 0 to 279 the dot starts at 12, the
    // text at 24, and the text is 269 - 24 = 245 wide.
    x += 6 + 6;
    // A very narrow row would make this negative, so it stops at zero.
    const int width = std::max(0, right - x);
    p->setFont(mono);
    p->setPen(Theme::text());
    p->drawText(QRect(x, top, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                BidiText::shown(fm.elidedText(index.data(WsConnectionsModel::UrlRole).toString(), Qt::ElideRight, width),
                                
                                p->layoutDirection()));
    const QFont caption = captionFont();
    const QFontMetrics cm(caption);
    p->setFont(caption);
    p->setPen(Theme::secondaryText());
    p->drawText(QRect(x, top + fm.height() + 2, width, cm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                BidiText::shown(cm.elidedText(index.data(WsConnectionsModel::DetailRole).toString(), Qt::ElideRight, width),
                                
                                p->layoutDirection()));
    p->restore();
}

WsFrameDelegate::WsFrameDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) { }

// Measured once and kept until the milliseconds setting changes, as that alters the length of the
// formatted time; -1 means not measured yet.
int WsFrameDelegate::timeWidth() const
{
    const bool ms = Theme::settings().showMs();
    if (timeWidth_ < 0 || timeWithMs_ != ms) {
        // Digits of the code font are alike: one sample stands for every time.
        const QDateTime sample(QDate(2000, 1, 1), QTime(12, 59, 59, 999));
        timeWidth_ = QFontMetrics(Theme::monoFont(12)).horizontalAdvance(Pretty::formatter(ms).format(sample));
        timeWithMs_ = ms;
    }
    return timeWidth_;
}

// Places the arrow and time from the left and the size from the right; the data gets what is left.
// In a row 500 wide and 40 tall, with a time of 90 and a size of 50, the time starts at 28, the
// data at 126 and the size at 441, so the data is 441 - 8 - 126 = 307 wide and 32 tall.
WsFrameDelegate::Geometry WsFrameDelegate::geometry(const QRect& row, const QString& size) const
{
    const QFontMetrics fm(Theme::monoFont(12));
    Geometry g;
    const int line = fm.height();
    const int middle = row.top() + row.height() / 2;
    int x = row.left() + inset;
    g.arrow = QRect(x, middle - arrowSize / 2, arrowSize, arrowSize);
    x += arrowSize + gap;
    g.time = QRect(x, middle - line / 2, timeWidth(), line);
    x += g.time.width() + gap;
    const int sizeWidth = fm.horizontalAdvance(size);
    g.size = QRect(row.right() - inset - sizeWidth, middle - line / 2, sizeWidth, line);
    const int dataHeight = row.height() - 2 * verticalInset;
    // The data keeps at least 20 pixels, even where a narrow row then makes it overlap the size.
    g.data = QRect(x, row.top() + verticalInset, std::max(20, g.size.left() - gap - x), dataHeight);
    return g;
}

// Returns 1 or 2. The width counts only when the frame is not in the cache, so callers must pass
// the one that belongs to the current viewport, as measure() does.
int WsFrameDelegate::lines(const QModelIndex& index, int width) const
{
    // Rows differ in the width their size leaves the data; the list's width
    // is what changes them all.
    if (view_->viewport()->width() != heightsWidth_) {
        heightsWidth_ = view_->viewport()->width();
        lines_.clear();
    }
    const QUuid id = index.data(WsFramesModel::IdRole).toUuid();
    auto it = lines_.constFind(id);
    if (it != lines_.constEnd())
        return *it;
    const QString shown = index.data(WsFramesModel::PreviewRole).toString();
    const QFontMetrics fm(Theme::monoFont(12));
    // A line break forces two lines however short the text is; otherwise text of 320 pixels in a
    // width of 307 takes two, and text of 300 takes one.
    const int n = shown.contains(u'\n') || shown.contains(u'\r') || fm.horizontalAdvance(shown) > width ? 2 : 1;
    // Frames come and go by the thousand: keep the cache from growing without end.
    if (lines_.size() > 20000)
        lines_.clear();
    // Inserted after the possible clearing, so the row just measured is kept. Other rows count as
    // one line again until they are next measured.
    lines_.insert(id, n);
    return n;
}

// The height of 40 is arbitrary, as the data's width does not depend on it.
int WsFrameDelegate::dataWidth(const QModelIndex& index) const
{
    return geometry(QRect(0, 0, view_->viewport()->width(), 40), sizeText(index)).data.width();
}

// Tells whether the row needs a height other than the one sizeHint() gave it. Unmeasured rows are
// given one line, so only a first count of two returns true; a row already counted at this width
// returns false, which keeps paint() from asking for a layout again and again.
bool WsFrameDelegate::measure(const QModelIndex& index) const
{
    if (view_->viewport()->width() == heightsWidth_ && lines_.contains(index.data(WsFramesModel::IdRole).toUuid()))
        return false;
    return lines(index, dataWidth(index)) != 1;
}

// Only looks the count up, so laying out a long list measures no text. With 16 pixel lines a row
// is 16 + 8 = 24 tall, or 32 + 8 = 40 with two lines.
QSize WsFrameDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    int n = 1;
    // After a resize the old counts are still stored until lines() clears them, so they are
    // ignored here.
    if (view_->viewport()->width() == heightsWidth_) {
        const auto it = lines_.constFind(index.data(WsFramesModel::IdRole).toUuid());
        if (it != lines_.constEnd())
            n = *it;
    }
    const int line = QFontMetrics(Theme::monoFont(12)).height();
    return {view_->viewport()->width(), n * line + 2 * verticalInset};
}

void WsFrameDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    const QRect r = option.rect;
    // A row that came into view between two layouts takes its height at the next.
    if (measure(index)) {
        // The row still has its one-line height, so nothing may be drawn into the row below. The
        // restore() at the end lifts the clip.
        p->setClipRect(r, Qt::IntersectClip);
        relayoutLater(this, index);
    }
    if (Theme::settings().altRows() && index.row() % 2 == 1)
        p->fillRect(r, GlassPaint::alpha(Theme::fg(), 0.035));
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hover = option.state.testFlag(QStyle::State_MouseOver);
    if (selected || hover)
        SelectionPlate::paint(*p, QRectF(r).adjusted(2, 0.5, -2, -0.5), selected, hover, 5);
    const QString size = sizeText(index);
    const Geometry g = geometry(r, size);
    const bool outgoing = index.data(WsFramesModel::OutgoingRole).toBool();
    p->drawPixmap(g.arrow, Symbols::pixmap(Symbols::name(outgoing ? "arrow.up" : "arrow.down"), arrowSize,
                                           outgoing ? Theme::green() : Theme::blue(), view_->devicePixelRatioF()));
    const QFont mono = Theme::monoFont(12);
    const QFontMetrics fm(mono);
    p->setFont(mono);
    p->setPen(Theme::secondaryText());
    p->drawText(g.time, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                BidiText::shown(Pretty::formatter(Theme::settings().showMs()).format(index.data(WsFramesModel::DateRole).toDateTime()),
                                
                                p->layoutDirection()));
    p->drawText(g.size, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                BidiText::shown(size, p->layoutDirection()));
    const QString data = index.data(WsFramesModel::PreviewRole).toString();
    const bool binary = index.data(WsFramesModel::BinaryRole).toBool();
    // Counts the lines that fit the height the row has now: 32 / 16 gives two, but a row still
    // waiting for its taller layout gives 16 / 16, one. The inner max() avoids a division by zero,
    // and the outer one keeps at least one line.
    const int shownLines = std::max(1, g.data.height() / std::max(1, fm.height()));
    PanelText::draw(*p, g.data, data, mono, binary ? Theme::secondaryText() : Theme::text(), std::min(2, shownLines),
                    index.data(WsFramesModel::PreviewCutRole).toBool());
    p->restore();
}

} // namespace mirelto
