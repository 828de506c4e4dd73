/*
 * Paints error rows whose heights depend on their text, measuring a row only when it is first
 * painted. sizeHint() answers with a remembered height or a one-line guess; paint() calls
 * measure(), and if the guess was wrong it asks for another layout, at which sizeHint() finds the
 * real height. Heights are remembered by entry serial and hold for one text width. Measuring and
 * painting share the same text, fonts and gaps, and have to keep doing so.
 */
#include "panels/views/ErrorRowDelegate.h"

#include "panels/ErrorsModel.h"
#include "panels/views/PanelText.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SelectionPlate.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QAbstractItemView>
#include <QPainter>

namespace mirelto {

namespace {

// Counted in rowHeight() and again in paint(), between the badge line and the message.
constexpr int lineGap = 2;

// Used for both measuring and drawing, so the height always belongs to the text that is drawn.
QString rowText(const QModelIndex& index)
{
    const QString name = index.data(ErrorsModel::NameRole).toString();
    // Two lines never need more than this of a huge message.
    const QString message = PanelText::prefix(index.data(ErrorsModel::MessageRole).toString(), 2, 2048);
    return name + QStringLiteral(": ") + message;
}

int badgeHeight()
{
    return QFontMetrics(ErrorRowDelegate::badgeFont()).height() + 2;
}

} // namespace

// Any kind other than the two named here, an empty one included, gets the pink.
QColor ErrorRowDelegate::kindColor(const QString& kind)
{
    if (kind == u"fatal")
        return Theme::red();
    if (kind == u"promise")
        return Theme::orange();
    // The system pink.
    return GlassPaint::dark() ? QColor(0xFF, 0x37, 0x5F) : QColor(0xFF, 0x2D, 0x55);
}

QFont ErrorRowDelegate::badgeFont()
{
    return Theme::systemFont(9, QFont::Bold);
}

// Takes the width from the view, which has to be the delegate's parent; without one it assumes
// 360. The result never falls below 60, however narrow the view.
int ErrorRowDelegate::textWidth() const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    return std::max(60, (view ? view->viewport()->width() : 360) - 2 * inset);
}

int ErrorRowDelegate::rowHeight(int text) const
{
    const int first = std::max(badgeHeight(), QFontMetrics(Theme::monoFont(12)).height());
    return inset / 2 + first + lineGap + text + inset / 2 + 2;
}

// Remembers the row's height and returns true only if it was new and differs from the one-line
// guess, meaning a new layout is needed. A row already measured returns false, which keeps paint()
// from asking for layouts without end.
bool ErrorRowDelegate::measure(const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ErrorsModel*>(index.model());
    if (!model)
        return false;
    const int width = textWidth();
    // Text wraps differently at another width, so none of the old heights can stay.
    if (width != heightsWidth_) {
        heights_.clear();
        heightsWidth_ = width;
    }
    // A serial stays with its entry when row numbers shift. The clean-up below drops every serial
    // smaller than that of row 0.
    const qint64 serial = model->serialAt(index.row());
    if (heights_.count(serial))
        return false;
    // Rows the list has dropped are forgotten.
    if (heights_.size() > size_t(4 * AppStore::errorsCap))
        heights_.erase(heights_.begin(), heights_.lower_bound(model->list().serial(0)));
    const QFont f = Theme::monoFont(12);
    const QFontMetrics fm(f);
    // Text of more than 400 characters goes to the full layout without a check of its whole width.
    const QString shown = rowText(index);
    // A short line needs no layout.
    const int text = !shown.contains(u'\n') && fm.horizontalAdvance(shown.left(400)) <= width && shown.size() <= 400
        ? fm.height()
        : PanelText::height(shown, f, width, messageLines);
    heights_[serial] = rowHeight(text);
    return text != fm.height();
}

// Does no text layout, so a long list can be laid out cheaply.
QSize ErrorRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int width = textWidth();
    const auto* model = qobject_cast<const ErrorsModel*>(index.model());
    if (model && width == heightsWidth_) {
        const auto it = heights_.find(model->serialAt(index.row()));
        if (it != heights_.end())
            return {width + 2 * inset, it->second};
    }
    return {width + 2 * inset, rowHeight(QFontMetrics(Theme::monoFont(12)).height())};
}

void ErrorRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect r = option.rect;
    // A row that came into view between two layouts takes its height at the next.
    if (measure(index)) {
        // The row still has its guessed height, and taller text would run into the row below.
        painter->setClipRect(r, Qt::IntersectClip);
        relayoutLater(this, index);
    }
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hover = option.state.testFlag(QStyle::State_MouseOver);
    if (selected || hover)
        SelectionPlate::paint(*painter, QRectF(r).adjusted(2, 1, -2, -1), selected, hover, 6);
    const QFont f = Theme::monoFont(12);
    const QFontMetrics fm(f);
    const QString kind = index.data(ErrorsModel::KindRole).toString();
    const QColor color = kindColor(kind);
    const QString badge = ErrorsModel::badge(kind);
    const QFontMetrics bfm(badgeFont());
    const int top = r.top() + inset / 2 + 1;
    // The badge and the time share this line, each centred in it: a badge of 13 in a line of 16
    // starts (16 - 13) / 2 = 1 pixel down.
    const int first = std::max(badgeHeight(), fm.height());
    const QRect badgeRect(r.left() + inset, top + (first - badgeHeight()) / 2, bfm.horizontalAdvance(badge) + 8,
                          badgeHeight());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(GlassPaint::alpha(color, 0.2));
    painter->drawRoundedRect(badgeRect, 3, 3);
    painter->setFont(badgeFont());
    painter->setPen(color);
    painter->drawText(badgeRect, Qt::AlignCenter, BidiText::shown(badge, painter->layoutDirection()));

    painter->setFont(f);
    painter->setPen(Theme::secondaryText());
    const QString time =
        Pretty::formatter(Theme::settings().showMs()).format(index.data(ErrorsModel::DateRole).toDateTime());
    // Text drawn at a point sits on its baseline, hence the ascent. QRect::right() is one pixel
    // short of the real edge, so 1 is added before the gap of 6.
    painter->drawText(QPointF(badgeRect.right() + 1 + 6, top + (first - fm.height()) / 2 + fm.ascent()),
                      BidiText::shown(time, painter->layoutDirection()));

    const QRect textRect(r.left() + inset, top + first + lineGap, r.width() - 2 * inset,
                         r.bottom() - (top + first + lineGap));
    PanelText::draw(*painter, textRect, rowText(index), f, Theme::text(), messageLines);
    painter->restore();
}

} // namespace mirelto
