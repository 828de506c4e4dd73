/*
 * Arranges controls from left to right and wraps them onto new lines, letting one of them absorb
 * the spare width. lines() decides which entries share a line, and place() turns those lines into
 * rectangles and a total height. heightForWidth() and setGeometry() both go through place(), so
 * the announced height matches the real arrangement. fillAt_ holds the index of the filling entry,
 * or -1, and has to follow insertions and removals. Changes to the entries must call invalidate(),
 * because the last computed height is cached.
 */
#include "ui/views/FlowRow.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace mirelto {

FlowRow::FlowRow(QWidget* parent) : QLayout(parent)
{
    setSpacing(8);
}

FlowRow::~FlowRow()
{
    // The layout owns its items but not the widgets they wrap; those belong to their parent
    // widget.
    for (const Entry& e : entries_)
        delete e.item;
}

void FlowRow::setLineSpacing(int px)
{
    lineSpacing_ = px;
    invalidate();
}

void FlowRow::addWidget(QWidget* widget)
{
    addChildWidget(widget);
    entries_.push_back({new QWidgetItem(widget)});
    invalidate();
}

void FlowRow::addFill(QWidget* widget, int least)
{
    addChildWidget(widget);
    fillAt_ = int(entries_.size());
    entries_.push_back({new QWidgetItem(widget), true, least});
    invalidate();
}

// A spacer item counts as empty, so lines() skips it and it takes no gap. Its effect comes from
// fillAt_ alone: place() shifts the controls after that index to the trailing end.
void FlowRow::addStretch()
{
    fillAt_ = int(entries_.size());
    entries_.push_back({new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), true, 0});
    invalidate();
}

void FlowRow::addItem(QLayoutItem* item)
{
    entries_.push_back({item});
    invalidate();
}

int FlowRow::count() const
{
    return int(entries_.size());
}

QLayoutItem* FlowRow::itemAt(int index) const
{
    return index >= 0 && index < count() ? entries_[size_t(index)].item : nullptr;
}

QLayoutItem* FlowRow::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = entries_[size_t(index)].item;
    entries_.erase(entries_.begin() + index);
    // Keeps fillAt_ on the same entry: with the filler at 2, taking item 0 moves it to 1. The
    // caller now owns the returned item.
    if (fillAt_ == index)
        fillAt_ = -1;
    else if (fillAt_ > index)
        --fillAt_;
    invalidate();
    return item;
}

int FlowRow::spacing() const
{
    const int s = QLayout::spacing();
    return s >= 0 ? s : 8;
}

int FlowRow::widthOf(const Entry& e) const
{
    const QLayoutItem& i = *e.item;
    // A filler counts at its least width here, so it shrinks that far before its neighbours wrap.
    // Other controls count at their preferred width.
    const int hint = e.fill ? std::max(e.least, i.minimumSize().width()) : i.sizeHint().width();
    return std::clamp(hint, i.minimumSize().width(), i.maximumSize().width());
}

std::vector<std::vector<int>> FlowRow::lines(int width) const
{
    const QMargins m = contentsMargins();
    const int room = width - m.left() - m.right();
    std::vector<std::vector<int>> out;
    int used = 0;
    for (int i = 0; i < count(); ++i) {
        const Entry& e = entries_[size_t(i)];
        // Hidden widgets count as empty and take neither room nor a gap.
        if (e.item->isEmpty())
            continue;
        const int w = widthOf(e);
        // A line's first control is accepted whatever its width; place() then trims it to the
        // room.
        if (out.empty() || (!out.back().empty() && used + spacing() + w > room)) {
            out.emplace_back();
            // Starting one gap below zero cancels the gap added with the first control, so two
            // controls of 100 and 60 with a gap of 8 use 168.
            used = -spacing();
        }
        out.back().push_back(i);
        used += spacing() + w;
    }
    return out;
}

int FlowRow::place(const QRect& area, std::vector<Placed>* out) const
{
    const QMargins m = contentsMargins();
    const QRect inner = area.marginsRemoved(m);
    const int room = inner.width();
    int y = inner.top();
    bool first = true;
    for (const std::vector<int>& line : lines(area.width())) {
        if (!first)
            y += lineSpacing_;
        first = false;
        std::vector<int> widths;
        int used = -spacing();
        int fill = -1;
        for (int i : line) {
            widths.push_back(std::min(widthOf(entries_[size_t(i)]), room));
            used += spacing() + widths.back();
            if (i == fillAt_)
                fill = int(widths.size()) - 1;
        }
        // The filler takes the spare width up to its maximum. With a room of 276 and 248 used, 28
        // are left and a filler of 180 grows to 208.
        int extra = std::max(0, room - used);
        if (fill >= 0) {
            const QLayoutItem& f = *entries_[size_t(line[size_t(fill)])].item;
            const int grown = std::min(widths[size_t(fill)] + extra, f.maximumSize().width());
            extra -= grown - widths[size_t(fill)];
            widths[size_t(fill)] = grown;
        }
        int height = 0;
        for (size_t k = 0; k < line.size(); ++k) {
            const QLayoutItem& it = *entries_[size_t(line[k])].item;
            const int h = it.hasHeightForWidth() ? it.heightForWidth(widths[k]) : it.sizeHint().height();
            height = std::max(height, std::clamp(h, it.minimumSize().height(), it.maximumSize().height()));
        }
        // Without a filler, the controls after the fill's place go to the
        // trailing end, as a filler would push them.
        int x = inner.left();
        for (size_t k = 0; k < line.size(); ++k) {
            const int index = line[k];
            // Applied once per line, at the first control past the fill's place; the rest follow
            // through x. A lone control of 100 wrapped onto a line with a room of 276 moves right
            // by 176.
            if (fill < 0 && fillAt_ >= 0 && index > fillAt_ && (k == 0 || line[k - 1] <= fillAt_))
                x += extra;
            const QLayoutItem& it = *entries_[size_t(index)].item;
            const int wanted = it.hasHeightForWidth() ? it.heightForWidth(widths[k]) : it.sizeHint().height();
            // The line height is at least this item's minimum, so the clamp's bounds stay in
            // order. Lower controls are centred: one of 22 on a line of 30 starts 4 down.
            const int h = std::clamp(std::min(wanted, height), it.minimumSize().height(),
                                     std::min(height, it.maximumSize().height()));
            if (out)
                out->push_back({index, QRect(x, y + (height - h) / 2, widths[k], h)});
            x += widths[k] + spacing();
        }
        y += height;
    }
    return y - inner.top() + m.top() + m.bottom();
}

// The preferred size is everything on one line, with the filler at its own preferred width. The
// height of wrapped lines comes from heightForWidth().
QSize FlowRow::sizeHint() const
{
    int w = 0;
    int h = 0;
    bool any = false;
    for (const Entry& e : entries_) {
        if (e.item->isEmpty())
            continue;
        w += (any ? spacing() : 0) + (e.fill ? std::max(e.least, e.item->sizeHint().width()) : widthOf(e));
        h = std::max(h, e.item->sizeHint().height());
        any = true;
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

QSize FlowRow::minimumSize() const
{
    // Each control alone on a line at the least it takes; a text of any
    // length (an elided one) must not hold its window wide.
    int w = 0;
    int h = 0;
    for (const Entry& e : entries_) {
        if (e.item->isEmpty())
            continue;
        w = std::max(w, e.fill ? std::max(e.least, e.item->minimumSize().width()) : e.item->minimumSize().width());
        h = std::max(h, e.item->minimumSize().height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

Qt::Orientations FlowRow::expandingDirections() const
{
    return fillAt_ >= 0 ? Qt::Horizontal : Qt::Orientations();
}

int FlowRow::heightForWidth(int width) const
{
    // One width is remembered, since layouts tend to ask for the same one repeatedly; invalidate()
    // resets it to -1 to force a new pass.
    if (width != cachedWidth_) {
        cachedWidth_ = width;
        cachedHeight_ = place(QRect(0, 0, width, 0), nullptr);
    }
    return cachedHeight_;
}

void FlowRow::invalidate()
{
    cachedWidth_ = -1;
    QLayout::invalidate();
}

void FlowRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    std::vector<Placed> placed;
    place(rect, &placed);
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    // place() works left to right and the result is mirrored for right-to-left text: in a row 300
    // wide, a control of 100 at x 12 ends up at 188.
    for (const Placed& p : placed)
        entries_[size_t(p.index)].item->setGeometry(QStyle::visualRect(direction, rect, p.rect));
}

} // namespace mirelto
