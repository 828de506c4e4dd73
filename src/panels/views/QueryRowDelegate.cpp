/*
 * Draws a row of the query list straight from the model's QueryInfo, with no widget per row.
 * rects() is the one place that divides a row, and both paint() and helpEvent() use it, so the
 * tooltip area follows what is drawn. The hash, the count and the time go through BidiText::shown
 * last, after measuring and eliding.
 */
#include "panels/views/QueryRowDelegate.h"

#include "localisation/L10n.h"
#include "panels/QueryModel.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Pill.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace mirelto {

namespace {

// The cast is unchecked: the view must hold a QueryModel directly, since an index from a proxy
// model would make it invalid.
const QueryInfo& infoOf(const QModelIndex& index)
{
    return static_cast<const QueryModel*>(index.model())->info(index.row());
}

} // namespace

// The negated test also catches NaN, which compares false with everything. Fractions are dropped,
// so 1500.7 is formatted as 1500.
QString QueryRowDelegate::updatedText(double updatedAt)
{
    // Beyond what a date can hold is shown as never too.
    if (!(updatedAt > 0) || updatedAt > 8.64e15)
        return QStringLiteral("—");
    return Pretty::formatter(Theme::settings().showMs()).formatMs(qint64(std::floor(updatedAt)));
}

// Worked from both ends, with the hash taking what is left. In a row 400 wide starting at 0, with
// a count 7 pixels wide, the pill covers 12 to 75, the time 298 to 387, the count 283 to 289 and
// the hash 84 to 274, leaving 8 pixels between neighbours. QRect::right() is the last pixel
// inside, hence the extra ones.
QueryRowDelegate::Rects QueryRowDelegate::rects(const QRect& row, const QModelIndex& index)
{
    const QFontMetrics m(Theme::monoFont(12));
    Rects r;
    const QRect line = row.adjusted(12, 0, -12, 0);
    r.pill = QRect(line.left(), line.top(), 64, line.height());
    r.time = QRect(line.right() - 90 + 1, line.top(), 90, line.height());
    const int observers = m.horizontalAdvance(QString::number(infoOf(index).observers));
    r.observers = QRect(r.time.left() - 8 - observers, line.top(), observers, line.height());
    r.hash = QRect(r.pill.right() + 1 + 8, line.top(), std::max(0, r.observers.left() - 8 - r.pill.right() - 9),
                   line.height());
    return r;
}

void QueryRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (option.state.testFlag(QStyle::State_Selected))
        p->fillRect(row, GlassPaint::alpha(Theme::accent(), GlassPaint::dark() ? 0.28 : 0.18));
    else if (option.state.testFlag(QStyle::State_MouseOver))
        p->fillRect(row, GlassPaint::alpha(Theme::fg(), 0.05));
    const QueryInfo& q = infoOf(index);
    const Rects r = rects(row, index);
    const QString state = index.data(QueryModel::StateRole).toString();
    const QSizeF pill = Pill::size(state, 64);
    Pill::paint(*p, QRectF(r.pill.left(), r.pill.center().y() - pill.height() / 2 + 0.5, 64, pill.height()), state,
                QueryModel::color(state));
    const QFont font = Theme::monoFont(12);
    const QFontMetrics m(font);
    p->setFont(font);
    p->setPen(Theme::text());
    // Bounds the text before it is measured: a newline at 40 leaves 40 characters, no newline or
    // one at 5000 leaves 1024.
    const qsizetype end = q.hash.indexOf(u'\n');
    p->drawText(r.hash, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                BidiText::shown(m.elidedText(q.hash.left(end < 0 ? 1024 : std::min<qsizetype>(end, 1024)), Qt::ElideRight,
                             r.hash.width()), p->layoutDirection()));
    p->setPen(Theme::secondaryText());
    p->drawText(r.observers, Qt::AlignVCenter | Qt::AlignLeft,
                BidiText::shown(QString::number(q.observers), p->layoutDirection()));
    p->drawText(r.time, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
                BidiText::shown(updatedText(q.updatedAt), p->layoutDirection()));
    p->restore();
}

// Depends on the font alone, not on the index, which the list's uniform item sizes rely on.
QSize QueryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {300, QFontMetrics(Theme::monoFont(12)).height() + 10};
}

bool QueryRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()
        && rects(option.rect, index).observers.adjusted(-3, -3, 3, 3).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), L10n::tr("Observers", "Подписчики"), view);
        return true;
    }
    // Outside the count a tooltip left from before is taken down, and the base delegate is not
    // asked.
    QToolTip::hideText();
    return true;
}

} // namespace mirelto
