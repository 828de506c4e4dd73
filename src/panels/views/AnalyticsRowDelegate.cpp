/*
 * Paints an analytics row from left to right: time, provider pill, kind pill, name, then the
 * parameters in whatever width remains. paint() carries a running x through these steps, so each
 * piece starts where the one before it ended and their order matters. The provider's colour
 * follows from an index the model supplies, the kind's from its text.
 */
#include "panels/views/AnalyticsRowDelegate.h"

#include "panels/AnalyticsModel.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/Pill.h"
#include "ui/views/SelectionPlate.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

namespace mirelto {

namespace {

// A pill of a fixed width whose text gives way only when it must.
void pill(QPainter& p, const QRect& rect, const QString& text, const QColor& color)
{
    // Painted with no text to get just the pill's shape; the label is drawn separately below so
    // that it can be elided to the fixed width.
    Pill::paint(p, rect, QString(), color);
    p.save();
    p.setFont(Pill::font());
    p.setPen(color);
    const QFontMetrics fm(Pill::font());
    // The 6 taken from the eliding width is the 3-pixel margin on both sides.
    p.drawText(rect.adjusted(3, 0, -3, 0), Qt::AlignCenter | Qt::TextSingleLine,
               BidiText::shown(fm.elidedText(text, Qt::ElideRight, rect.width() - 6), p.layoutDirection()));
    p.restore();
}

} // namespace

QColor AnalyticsRowDelegate::providerColor(int index)
{
    // Has to come before the remainder, which keeps the sign in C++: -1 would match no case and
    // come out teal instead of gray.
    if (index < 0)
        return Theme::gray();
    // Indexes past the palette start over, so paletteSize itself gives the accent colour again,
    // like 0.
    switch (index % AnalyticsModel::paletteSize) {
    case 0:
        return Theme::accent();
    case 1:
        return Theme::orange();
    case 2:
        return Theme::purple();
    case 3:
        return Theme::green();
    case 4:
        return Theme::rgb(0xEC4899);
    case 5:
        return Theme::blue();
    case 6:
        return Theme::rgb(0xFDBA74);
    default:
        return Theme::teal();
    }
}

QColor AnalyticsRowDelegate::kindColor(const QString& kind)
{
    // The comparisons are exact and case-sensitive; a kind not listed here, an empty one included,
    // turns gray.
    if (kind == u"event")
        return Theme::blue();
    if (kind == u"screen")
        return Theme::teal();
    if (kind == u"identify")
        return Theme::purple();
    if (kind == u"user")
        return Theme::rgb(0xFDBA74);
    return Theme::gray();
}

QSize AnalyticsRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    const QFontMetrics fm(Theme::monoFont(12));
    // One text line with 5 pixels above and below, whatever the row holds.
    return {420, fm.height() + 2 * 5};
}

void AnalyticsRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect r = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hover = option.state.testFlag(QStyle::State_MouseOver);
    if (selected || hover)
        SelectionPlate::paint(*painter, QRectF(r).adjusted(2, 0.5, -2, -0.5), selected, hover, 5);
    const QFont mono = Theme::monoFont(12);
    const QFontMetrics fm(mono);
    // The point passed to drawText() is a baseline, so the ascent is added to the top of the
    // centred line. Time, name and parameters share it.
    const int baseline = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
    int x = r.left() + inset;

    painter->setFont(mono);
    painter->setPen(Theme::secondaryText());
    const QString time =
        Pretty::formatter(Theme::settings().showMs()).format(index.data(AnalyticsModel::DateRole).toDateTime());
    painter->drawText(QPointF(x, baseline), BidiText::shown(time, painter->layoutDirection()));
    x += fm.horizontalAdvance(time) + gap;

    // The height comes from a sample letter, so both pills are equally tall whatever their text,
    // even when it is empty.
    const int pillHeight = int(Pill::size(QStringLiteral("X"), std::nullopt).height());
    const int pillTop = r.top() + (r.height() - pillHeight) / 2;
    pill(*painter, QRect(x, pillTop, providerPill, pillHeight), index.data(AnalyticsModel::ProviderRole).toString(),
         providerColor(index.data(AnalyticsModel::ProviderIndexRole).toInt()));
    x += providerPill + gap;
    const QString kind = index.data(AnalyticsModel::KindRole).toString();
    // Wide enough for the longest of the kinds singled out.
    const int kindWidth = std::max(kindPill, QFontMetrics(Pill::font()).horizontalAdvance(QStringLiteral("identify")) + 10);
    pill(*painter, QRect(x, pillTop, kindWidth, pillHeight), kind, kindColor(kind));
    x += kindWidth + gap;

    const int right = r.right() - inset;
    QFont semibold = Theme::monoFont(12, QFont::DemiBold);
    const QFontMetrics sfm(semibold);
    // Capped at 1024 characters before eliding to bound the measuring, and the width never drops
    // below 0 when the pills already fill the row.
    const QString name = sfm.elidedText(index.data(AnalyticsModel::NameRole).toString().left(1024), Qt::ElideRight,
                                        std::max(0, right - x));
    painter->setFont(semibold);
    painter->setPen(Theme::text());
    painter->drawText(QPointF(x, baseline), BidiText::shown(name, painter->layoutDirection()));
    // Uses the elided name's width. With right at 400, a name from 250 that fills its 150 pixels
    // leaves x beyond 400, and the test below then skips the parameters.
    x += sfm.horizontalAdvance(name) + gap;

    const QString params = index.data(AnalyticsModel::ParamsTextRole).toString();
    if (!params.isEmpty() && x < right) {
        painter->setFont(mono);
        painter->setPen(Theme::secondaryText());
        painter->drawText(QPointF(x, baseline),
                          BidiText::shown(fm.elidedText(params, Qt::ElideRight, right - x),
                                          painter->layoutDirection()));
    }
    painter->restore();
}

} // namespace mirelto
