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

QFont LogRowDelegate::font()
{
    return Theme::monoFont(12);
}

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
    g.message = QRect(x, top, std::max(40, row.right() - leftInset - x), row.bottom() - verticalInset() - top);
    return g;
}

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

QString LogRowDelegate::shownMessage(const QString& message, bool expanded, bool* cut)
{
    if (expanded)
        return PanelText::prefix(message, expandedLineLimit, expandedCharLimit, cut);
    return PanelText::prefix(message, collapsedLines, collapsedLines * 1024, cut);
}

QSize LogRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const qint64 serial = index.data(LogsModel::SerialRole).toLongLong();
    const bool native = index.data(LogsModel::SourceRole).toString() == u"native";
    const int width = messageWidth(native);
    auto it = heights_.find(serial);
    if (it != heights_.end() && it->width == width)
        return {view_->viewport()->width(), it->height};
    const QFont f = font();
    const QFontMetrics fm(f);
    const QString message = index.data().toString();
    const bool expanded = isExpanded(serial);
    int textHeight = fm.height();
    // A short line needs no layout.
    if (message.size() > 400 || message.contains(u'\n') || fm.horizontalAdvance(message) > width) {
        bool cut = false;
        const QString shown = shownMessage(message, expanded, &cut);
        textHeight = PanelText::height(shown, f, width, expanded ? -1 : collapsedLines);
    }
    const int h = textHeight + 2 * verticalInset();
    heights_.insert(serial, {width, h});
    return {view_->viewport()->width(), h};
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
    const QFont f = font();
    const QFontMetrics fm(f);
    painter->setFont(f);
    painter->setPen(Theme::secondaryText());
    const QDateTime date = index.data(LogsModel::DateRole).toDateTime();
    painter->drawText(QPointF(g.time.left(), g.time.top() + fm.ascent()),
                      BidiText::shown(Pretty::formatter(Theme::settings().showMs()).format(date),
                                      painter->layoutDirection()));

    const QString pillText = level.toUpper();
    // The pill's own padding gives way before a level is cut.
    const QFontMetrics pfm(Pill::font());
    const QString fitted =
        pfm.horizontalAdvance(pillText) <= pillWidth - 4 ? pillText : pfm.elidedText(pillText, Qt::ElideRight, pillWidth - 6);
    // The chip, then its text over the chip's padding, which gives way first.
    Pill::paint(*painter, g.pill, QString(), levelColor(level));
    painter->setFont(Pill::font());
    painter->setPen(levelColor(level));
    painter->drawText(g.pill, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                      BidiText::shown(fitted, painter->layoutDirection()));

    if (native) {
        painter->setFont(f);
        painter->setPen(Theme::secondaryText());
        painter->drawText(QPointF(g.native.left(), g.native.top() + fm.ascent()),
                          BidiText::shown(QStringLiteral("N"), painter->layoutDirection()));
    }
    const bool expanded = isExpanded(serial);
    bool cut = false;
    const QString shown = shownMessage(index.data().toString(), expanded, &cut);
    PanelText::draw(*painter, g.message, shown, f, level == u"error" ? Theme::red() : Theme::text(),
                    expanded ? -1 : collapsedLines, cut);
    painter->restore();
}

bool LogRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.data(LogsModel::SourceRole).toString() == u"native") {
        const Geometry g = geometry(option.rect, true);
        if (g.native.adjusted(-3, -3, 3, 3).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), L10n::tr("Native log", "Нативный лог"), view);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

void LogRowDelegate::setExpanded(const QModelIndex& index, bool expanded)
{
    const qint64 serial = index.data(LogsModel::SerialRole).toLongLong();
    if (expanded)
        expanded_.insert(serial);
    else
        expanded_.erase(serial);
    heights_.remove(serial);
    Q_EMIT sizeHintChanged(index);
}

void LogRowDelegate::forgetBefore(qint64 serial)
{
    expanded_.erase(expanded_.begin(), expanded_.lower_bound(serial));
    for (auto it = heights_.begin(); it != heights_.end();) {
        if (it.key() < serial)
            it = heights_.erase(it);
        else
            ++it;
    }
}

} // namespace mirelto
