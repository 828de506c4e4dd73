/*
 * Lays out and paints log rows, keeping the results so that a row is not shaped again at each
 * paint. Laid-out rows and the expanded set are keyed by serial, not by position, so they stay
 * valid when rows above come or go. Measuring fills the row cache, the size hint reads heights
 * from it or falls back to a one-line estimate, and painting measures a missed row before drawing
 * it. Painting, tooltips and message wrapping take their columns from one geometry function, so
 * they agree on where things lie.
 */
#include "panels/views/LogRowDelegate.h"

#include "localisation/L10n.h"
#include "panels/LogsModel.h"
#include "panels/views/PanelText.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Pill.h"
#include "ui/views/SelectionPlate.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QToolTip>

namespace mirelto {

LogRowDelegate::LogRowDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) { }

LogRowDelegate::~LogRowDelegate() = default;

QFont LogRowDelegate::font()
{
    return Theme::monoFont(12);
}

// Levels match exactly and in lower case; anything else, such as "Error" or a level an app made
// up, gets the plain text colour.
QColor LogRowDelegate::levelColor(const QString& level)
{
    if (level == u"error")
        return Theme::red();
    if (level == u"warn")
        return Theme::orange();
    if (level == u"info")
        return Theme::blue();
    if (level == u"debug")
        return Theme::secondaryText();
    return Theme::text();
}

// Applied above and below the text, so it counts twice in a height: a 15-pixel line at regular
// density makes a row of 15 + 2 * 3 = 21.
int LogRowDelegate::verticalInset() const
{
    switch (Theme::settings().density()) {
    case Density::compact:
        return 1;
    case Density::regular:
        break;
    case Density::comfortable:
        return 6;
    }
    return 3;
}

int LogRowDelegate::timeWidth() const
{
    // Digits of the code font are alike: one sample stands for every time.
    if (timeWidth_ < 0) {
        const QDateTime sample(QDate(2000, 1, 1), QTime(12, 59, 59, 999));
        timeWidth_ =
            QFontMetrics(font()).horizontalAdvance(Pretty::formatter(Theme::settings().showMs()).format(sample));
    }
    return timeWidth_;
}

// Columns run from the left, each starting where the last one ended plus the gap; the + 1 is there
// because QRect::right() is the last pixel inside. With a row starting at 0 and a time 100 wide,
// the time is at 8, the pill at 116 and the next column at 116 + 52 + 8 = 176, which is the
// message for a JS line and the "N" for a native one.
LogRowDelegate::Geometry LogRowDelegate::geometry(const QRect& row, bool native) const
{
    const QFontMetrics fm(font());
    const int top = row.top() + verticalInset();
    const int line = fm.height();
    Geometry g;
    int x = row.left() + leftInset;
    g.time = QRect(x, top, timeWidth(), line);
    x = g.time.right() + 1 + gap;
    const int pillHeight = int(Pill::size(QStringLiteral("LOG"), pillWidth).height());
    g.pill = QRect(x, top + (line - pillHeight) / 2, pillWidth, pillHeight);
    x += levelColumn + gap;
    if (native) {
        g.native = QRect(x, top, fm.horizontalAdvance(QStringLiteral("N")), line);
        x = g.native.right() + 1 + gap;
    }
    // In a very narrow list the message keeps 40 pixels and runs past the edge, so its text is
    // never wrapped at a zero or negative width.
    g.message = QRect(x, top, std::max(40, row.right() - leftInset - x), row.bottom() - verticalInset() - top);
    return g;
}

// Both widths are worked out together when the viewport's width changes. The rectangle's height of
// 100 is arbitrary, since just the message's width is read from it.
int LogRowDelegate::messageWidth(bool native) const
{
    const int width = view_->viewport()->width();
    if (width != laidWidth_) {
        laidWidth_ = width;
        for (int n = 0; n < 2; ++n)
            messageWidths_[n] = geometry(QRect(0, 0, width, 100), n == 1).message.width();
    }
    return messageWidths_[native ? 1 : 0];
}

// Cuts the text before it is shaped, so a huge message costs little: 4 lines or 4 * 1024 = 4096
// characters while collapsed, the larger limits once expanded.
QString LogRowDelegate::shownMessage(const QString& message, bool expanded, bool* cut)
{
    if (expanded)
        return PanelText::prefix(message, expandedLineLimit, expandedCharLimit, cut);
    return PanelText::prefix(message, collapsedLines, collapsedLines * 1024, cut);
}

// A lookup can empty the whole cache when the width has changed, so a row pointer or reference
// obtained earlier must not be used after calling this.
const LogRowDelegate::Row* LogRowDelegate::rowOf(qint64 serial) const
{
    // Every row is laid out at the width of its message column; a new
    // width of the list lays them out again as they come into view.
    const int width = view_->viewport()->width();
    if (width != rowsWidth_) {
        rows_.clear();
        rowsWidth_ = width;
    }
    const auto it = rows_.find(serial);
    return it == rows_.end() ? nullptr : &it->second;
}

int LogRowDelegate::unmeasuredHeight() const
{
    // What a short line measures, so that most rows keep their place once seen.
    if (unmeasuredHeight_ < 0)
        unmeasuredHeight_ = PanelText::Block(QStringLiteral("0"), font(), 400, collapsedLines).height() + 2 * verticalInset();
    return unmeasuredHeight_;
}

// Leaves a cached row alone, so calling it repeatedly is cheap. Afterwards the row is in the cache
// with its text set, which painting relies on.
bool LogRowDelegate::measure(const QModelIndex& index) const
{
    const qint64 serial = index.data(LogsModel::SerialRole).toLongLong();
    if (rowOf(serial))
        return false;
    const bool native = index.data(LogsModel::SourceRole).toString() == u"native";
    const bool expanded = isExpanded(serial);
    bool cut = false;
    const QString shown = shownMessage(index.data().toString(), expanded, &cut);
    auto text = std::make_unique<PanelText::Block>(shown, font(), messageWidth(native), expanded ? -1 : collapsedLines,
                                                   cut);
    const int h = text->height() + 2 * verticalInset();
    // Replaces the whole entry, so the shaped time goes too and the next paint makes it again.
    rows_[serial] = Row{h, std::move(text)};
    // Until now the size hint gave the estimate for this row, so a relayout is needed just when
    // the real height is another one.
    return h != unmeasuredHeight();
}

// The returned reference points into the cache and holds until a later call adds a level or clears
// it. The cache peaks at 65 entries, as the check comes before the insertion.
const QStaticText& LogRowDelegate::levelText(const QString& level) const
{
    auto it = levels_.find(level);
    if (it != levels_.end())
        return *it;
    // Levels are the apps' own texts: a peer inventing them cannot grow this without end.
    if (levels_.size() > 64)
        levels_.clear();
    const QString pillText = level.toUpper();
    // The pill's own padding gives way before a level is cut.
    const QFontMetrics pfm(Pill::font());
    // With a 44-pixel pill, text up to 40 wide is drawn whole; wider text is elided to 38.
    QStaticText text(pfm.horizontalAdvance(pillText) <= pillWidth - 4
                         ? pillText
                         : pfm.elidedText(pillText, Qt::ElideRight, pillWidth - 6));
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), Pill::font());
    return *levels_.insert(level, text);
}

// Does not measure: a layout asks this for rows far out of view, and shaping them here would undo
// the lazy measuring.
QSize LogRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const Row* row = rowOf(index.data(LogsModel::SerialRole).toLongLong());
    return {view_->viewport()->width(), row ? row->height : unmeasuredHeight()};
}

void LogRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect r = option.rect;
    if (Theme::settings().altRows() && index.row() % 2 == 1)
        painter->fillRect(r, GlassPaint::alpha(Theme::fg(), 0.035));
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hover = option.state.testFlag(QStyle::State_MouseOver);
    if (selected || hover)
        SelectionPlate::paint(*painter, QRectF(r).adjusted(2, 0.5, -2, -0.5), selected, hover, 5);

    const QString level = index.data(LogsModel::LevelRole).toString();
    const bool native = index.data(LogsModel::SourceRole).toString() == u"native";
    const qint64 serial = index.data(LogsModel::SerialRole).toLongLong();
    const Geometry g = geometry(r, native);
    // A row that came into view between two layouts is measured here; the
    // list takes its height at the next layout and shows it whole then.
    if (measure(index)) {
        // The rectangle still has the estimated height, so a taller message would be drawn over
        // the rows below without this clip.
        painter->setClipRect(r, Qt::IntersectClip);
        relayoutLater(this, index);
    }
    // The entry exists by now, found or made by measure above; without that call this would insert
    // an empty row with a null text.
    Row& row = rows_[serial];
    const QFont f = font();
    const QFontMetrics fm(f);
    // An empty text marks a time not shaped yet, as in a row just measured.
    if (row.time.text().isEmpty()) {
        row.time.setTextFormat(Qt::PlainText);
        row.time.setText(Pretty::formatter(Theme::settings().showMs()).format(index.data(LogsModel::DateRole).toDateTime()));
        row.time.prepare(QTransform(), f);
    }
    painter->setFont(f);
    painter->setPen(Theme::secondaryText());
    painter->drawStaticText(g.time.topLeft(), row.time);

    // The chip, then its text over the chip's padding, which gives way first.
    Pill::paint(*painter, g.pill, QString(), levelColor(level));
    painter->setFont(Pill::font());
    painter->setPen(levelColor(level));
    const QStaticText& pill = levelText(level);
    const QSizeF levelSize = pill.size();
    painter->drawStaticText(QPointF(g.pill.left() + (g.pill.width() - levelSize.width()) / 2,
                                    g.pill.top() + (g.pill.height() - levelSize.height()) / 2),
                            pill);

    if (native) {
        painter->setFont(f);
        painter->setPen(Theme::secondaryText());
        // drawText takes a baseline while drawStaticText takes a top left corner, hence the ascent
        // added here.
        painter->drawText(QPointF(g.native.left(), g.native.top() + fm.ascent()), BidiText::shown(QStringLiteral("N"), painter->layoutDirection()));
    }
    row.text->draw(*painter, g.message.topLeft(), level == u"error" ? Theme::red() : Theme::text());
    painter->restore();
}

// Returns true in both cases, so the base class shows no tooltip of its own; away from the "N" an
// open one is hidden.
bool LogRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.data(LogsModel::SourceRole).toString() == u"native") {
        const Geometry g = geometry(option.rect, true);
        // Three pixels of slack on each side make the single letter easier to hit.
        if (g.native.adjusted(-3, -3, 3, 3).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), L10n::tr("Native log", "Нативный лог"), view);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

// The cached layout must go before measuring, because measure returns early for a row it already
// has. The size change is then announced whatever measure returned, since its result compares with
// the one-line estimate and not with the height the row had before.
void LogRowDelegate::setExpanded(const QModelIndex& index, bool expanded)
{
    const qint64 serial = index.data(LogsModel::SerialRole).toLongLong();
    if (expanded)
        expanded_.insert(serial);
    else
        expanded_.erase(serial);
    // The row is in view: it is laid out again at once.
    rows_.erase(serial);
    measure(index);
    Q_EMIT sizeHintChanged(index);
}

// Serials below the given one are dropped and the given one stays: with 5, 6 and 7 held,
// forgetBefore(7) leaves 7. Erasing a range from the front relies on both containers being sorted
// by serial.
void LogRowDelegate::forgetBefore(qint64 serial)
{
    expanded_.erase(expanded_.begin(), expanded_.lower_bound(serial));
    rows_.erase(rows_.begin(), rows_.lower_bound(serial));
}

} // namespace mirelto
