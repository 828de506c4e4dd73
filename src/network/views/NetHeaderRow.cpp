/*
 * Draws the column titles of a request table and turns a click on one into a call to the model's
 * clickColumn. The model holds the sort column and direction; the header reads them while painting
 * and repaints when the model resets. Painting and hit testing both go through cellRect, which
 * derives the cells from the layout width, so what is drawn and what can be clicked stay together.
 */
#include "network/views/NetHeaderRow.h"

#include "localisation/L10n.h"
#include "network/RequestTableModel.h"
#include "network/views/NetRowDelegate.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace mirelto {

namespace {

QFont headerFont()
{
    // Scaled down with the rows, so that the titles keep to their columns.
    return Theme::systemFont(11 * NetRowDelegate::fontFactor(), QFont::DemiBold);
}

} // namespace

// Only a reference to the model is kept, so the model has to outlive the header's painting and
// clicks.
NetHeaderRow::NetHeaderRow(RequestTableModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(&model_, &QAbstractItemModel::modelReset, this, qOverload<>(&QWidget::update));
}

void NetHeaderRow::setLayoutWidth(double width)
{
    if (width == width_)
        return;
    width_ = width;
    update();
}

QSize NetHeaderRow::sizeHint() const
{
    return {int(width_) + 2 * NetRowDelegate::inset, kHeight};
}

QRectF NetHeaderRow::cellRect(NetColumn column) const
{
    // layout() is this class's own NetLayout for width_, hiding QWidget::layout().
    const NetLayout l = layout();
    // Walks the columns from the left, adding each width and one spacing until the wanted column
    // is reached. A column outside allCases gives an empty rectangle, which contains no point.
    double x = NetRowDelegate::inset + NetLayout::padding;
    for (NetColumn c : NetColumns::allCases) {
        const double w = l.column(c);
        if (c == column)
            return {x, 0, w, double(kHeight)};
        x += w + NetLayout::spacing;
    }
    return {};
}

// A point in the spacing between two cells, or outside them, gives nullopt.
std::optional<NetColumn> NetHeaderRow::columnAt(const QPointF& point) const
{
    for (NetColumn c : NetColumns::allCases) {
        if (cellRect(c).contains(point))
            return c;
    }
    return std::nullopt;
}

void NetHeaderRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(headerFont());
    const QFontMetricsF fm(p.font());
    const QColor color = Theme::secondaryText();
    for (NetColumn c : NetColumns::allCases) {
        const QRectF cell = cellRect(c);
        const bool current = model_.sortColumn() == c;
        const double chevron = current ? GlassPaint::symbolPixels(8) : 0;
        // The sort mark and its gap of 3 are taken off before the title is cut. In a cell 80 wide
        // with a mark of 10, the title gets 67.
        const double room = std::max(0.0, cell.width() - (current ? chevron + 3 : 0));
        const QString title = fm.elidedText(NetColumns::title(c), Qt::ElideRight, room);
        const double titleWidth = fm.horizontalAdvance(title);
        const bool trailing = NetColumns::trailing(c);
        // A trailing title moves left by the mark and the gap, so the mark ends at the cell's
        // right edge. A cell ending at 200, with a title of 40 and a mark of 10, starts its title
        // at 147 and its mark at 190.
        const double start = trailing ? cell.right() - titleWidth - (current ? chevron + 3 : 0) : cell.left();
        p.setPen(color);
        p.drawText(QRectF(start, 0, titleWidth + 1, kHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   BidiText::shown(title, p.layoutDirection()));
        if (current) {
            const QRectF mark(start + titleWidth + 3, (kHeight - chevron) / 2, chevron, chevron);
            GlassPaint::symbol(p, mark, model_.ascending() ? Symbols::name("chevron.up") : Symbols::name("chevron.down"),
                               8, color);
        }
    }
    const double timeline = layout().timeline();
    // The timeline title starts one spacing after the size cell and is left out when the layout
    // has no room for a timeline.
    if (timeline > 0) {
        const QRectF size = cellRect(NetColumn::size);
        const QRectF cell(size.right() + NetLayout::spacing, 0, timeline, kHeight);
        p.setPen(color);
        p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   BidiText::shown(fm.elidedText(L10n::tr("Timeline", "Таймлайн"), Qt::ElideRight, timeline),
                                   p.layoutDirection()));
    }
}

void NetHeaderRow::mousePressEvent(QMouseEvent* event)
{
    // A press with another button clears the column, so its release does not sort. Qt passes a
    // double click to this handler by default, so two quick clicks both count.
    pressed_ = event->button() == Qt::LeftButton ? columnAt(event->position()) : std::nullopt;
}

void NetHeaderRow::mouseReleaseEvent(QMouseEvent* event)
{
    const auto column = columnAt(event->position());
    // A click counts only if press and release hit the same column. pressed_ is tested first
    // because a press and a release both between cells give two empty values, which compare equal,
    // and *column would then be read while empty.
    if (pressed_ && column == pressed_)
        model_.clickColumn(*column);
    pressed_.reset();
    update();
}

} // namespace mirelto
