/*
 * Paints the rows of the route tree and of the navigation history, one line each. Each paint moves
 * x from left to right: drawRun draws a piece of text and returns where it ends, and the next
 * piece starts a gap further on. Positions are worked out as for a left-to-right row and turned
 * over by mirrored just before drawing, so new arithmetic must stay in those logical coordinates.
 */
#include "panels/views/NavigationRows.h"

#include "panels/NavigationModel.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Pill.h"
#include "ui/views/RowMirror.h"

#include <QPainter>

namespace mirelto {

namespace {

int lineHeight()
{
    return QFontMetrics(Theme::monoFont(12)).height();
}

// Rows are laid out left to right, then mirrored in a right-to-left layout.
QRectF mirrored(const QPainter* p, const QRect& row, const QRectF& logical)
{
    return RowMirror::place(logical, row, p->layoutDirection());
}

// Draws `text` on one line from `x`, cut to `right`; returns where it ends.
int drawRun(QPainter* p, int x, int right, const QRect& row, const QString& text, const QFont& font,
            const QColor& color)
{
    // With no room left x comes back unchanged, so the pieces after it drop out too. From x 100 to
    // right 180, a text 120 wide is cut to at most 80 and ends by 180; a next piece at 188 is not
    // drawn.
    if (x >= right || text.isEmpty())
        return x;
    const QFontMetrics m(font);
    const QString shown = m.elidedText(text, Qt::ElideRight, right - x);
    p->setFont(font);
    p->setPen(color);
    const int width = std::min(m.horizontalAdvance(shown), right - x);
    p->drawText(mirrored(p, row, QRect(x, row.top(), width + 1, row.height())), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                BidiText::shown(shown, p->layoutDirection()));
    return x + width;
}

} // namespace

void RouteRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view uses one painter for many rows, so the pen, brush and hint set here must be undone
    // before returning.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state.testFlag(QStyle::State_Selected))
        p->fillRect(r, GlassPaint::alpha(Theme::accent(), plateOpacity(GlassPaint::dark())));
    const bool focused = index.data(NavRoutesModel::FocusedRole).toBool();
    // A route at depth 2 starts 12 + 16 * 2 = 44 pixels in.
    int x = r.left() + inset(index.data(NavRoutesModel::DepthRole).toInt());
    const int right = r.right() - 8;
    p->setPen(Qt::NoPen);
    p->setBrush(focused ? Theme::accent() : GlassPaint::alpha(Theme::fg(), 0.15));
    p->drawEllipse(mirrored(p, r, QRectF(x, r.center().y() - 2.5, 6, 6)));
    x += 6 + 8;
    x = drawRun(p, x, right, r, index.data().toString().left(1024),
                Theme::monoFont(12, focused ? QFont::DemiBold : QFont::Normal),
                focused ? Theme::text() : Theme::secondaryText());
    const QString pill = index.data(NavRoutesModel::PillRole).toString().left(64);
    // The pill is drawn when there is room beyond its gap, and cut to that room: with x at 100 and
    // right at 138, a pill 50 wide gets 30.
    if (!pill.isEmpty() && x + 8 < right) {
        x += 8;
        const QSizeF size = Pill::size(pill, std::nullopt);
        const QRectF box(x, r.center().y() - size.height() / 2 + 0.5, std::min<double>(size.width(), right - x),
                         size.height());
        Pill::paint(*p, mirrored(p, r, box), pill, Theme::gray());
        x += int(box.width());
    }
    const QString summary = index.data(NavRoutesModel::SummaryRole).toString();
    if (!summary.isEmpty())
        drawRun(p, x + 8, right, r, summary, Theme::systemFont(11), Theme::secondaryText());
    p->restore();
}

// Text is centred in the row, so the 8 extra pixels fall 4 above and 4 below the line.
QSize RouteRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {200, lineHeight() + 8};
}

void NavHistoryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const NavHistoryModel*>(index.model());
    // Returns before save(), so the painter's state stays balanced. entry() belongs to
    // NavHistoryModel, so through a proxy model nothing would be painted.
    if (!model)
        return;
    const NavEvent& e = model->entry(index.row());
    p->save();
    const QRect r = option.rect;
    const QFont font = Theme::monoFont(12);
    const int right = r.right() - 12;
    int x = r.left() + 12;
    x = drawRun(p, x, right, r, Pretty::formatter(Theme::settings().showMs()).format(e.date), font,
                Theme::secondaryText());
    x = drawRun(p, x + 8, right, r, fromText(e.from).left(1024), font, Theme::text());
    // From the leading side to the trailing one, whichever way the row reads.
    const QString arrow = p->layoutDirection() == Qt::RightToLeft ? QStringLiteral("←") : QStringLiteral("→");
    x = drawRun(p, x + 8, right, r, arrow, font, Theme::secondaryText());
    drawRun(p, x + 8, right, r, e.to.left(1024), font, Theme::accent());
    p->restore();
}

QSize NavHistoryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {200, lineHeight() + 4};
}

} // namespace mirelto
