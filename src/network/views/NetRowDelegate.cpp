#include "network/views/NetRowDelegate.h"

#include "network/RequestTableModel.h"
#include "network/views/RuleBadge.h"
#include "ui/AppearanceSettings.h"
#include "ui/LineText.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Pill.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

QColor operationColor()
{
    return Theme::rgb(0xF472B6);
}

QFont chipFont()
{
    return Theme::systemFont(10.5, QFont::Medium);
}

void drawLine(QPainter& p, const QRectF& rect, const QString& text, const QColor& color, bool trailing = false)
{
    p.setPen(color);
    const QFontMetricsF fm(p.font());
    const QString shown = fm.elidedText(text, Qt::ElideRight, std::max(0.0, rect.width()));
    p.drawText(rect, Qt::TextSingleLine | Qt::TextForceLeftToRight | Qt::AlignVCenter
                         | (trailing ? Qt::AlignRight : Qt::AlignLeft),
               shown);
}

} // namespace

NetRowDelegate::NetRowDelegate(const RequestTableModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model)
{
}

int NetRowDelegate::rowHeight()
{
    switch (Theme::settings().density()) {
    case Density::compact:
        return 28;
    case Density::regular:
        return 32;
    case Density::comfortable:
        return 38;
    }
    return 32;
}

QSize NetRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), rowHeight()};
}

double NetRowDelegate::fontFactor()
{
    const AppearanceSettings& settings = Theme::settings();
    const QFont font = Theme::monoFont(12);
    const double room = NetLayout::time() - 2;
    const QString key = font.key() + QString::number(room) + (settings.hour12() ? u'h' : u'H');
    static QString cachedKey;
    static double cached = 1;
    if (key != cachedKey) {
        // The widest time of the day the clock setting writes. Hinted glyph
        // advances do not shrink evenly with the size, so the size is found
        // by trying.
        const QDateTime sample(QDate(2000, 1, 1), QTime(22, 58, 58, 888));
        const QString text = Pretty::formatter(settings.showMs()).format(sample);
        double factor = 1;
        while (factor > 0.5) {
            const QFont tried = Theme::monoFont(12 * factor);
            if (QFontMetricsF(tried).horizontalAdvance(text) <= room)
                break;
            factor -= 0.02;
        }
        cached = factor;
        cachedKey = key;
    }
    return cached;
}

QFont NetRowDelegate::rowFont(QFont::Weight weight)
{
    return Theme::monoFont(12 * fontFactor(), weight);
}

QColor NetRowDelegate::selectionBarColor()
{
    return Theme::settings().accentHex() == 0x29B8CC ? Theme::rgb(0x5FF0FF) : Theme::accent();
}

QRectF NetRowDelegate::barRect(const QRectF& cell, double offset, double fraction)
{
    const double w = cell.width();
    const double x = std::clamp(std::isfinite(offset) ? offset : 0.0, 0.0, 1.0) * w;
    double b = (std::isfinite(fraction) && fraction > 0 ? fraction : 0.0) * w;
    b = std::max(std::min(b, w - x), 3.0);
    const double shift = std::min(x, std::max(0.0, w - 3));
    return {cell.left() + shift, cell.center().y() - 2, b, 4};
}

void NetRowDelegate::paintBar(QPainter& p, const QRectF& cell, double offset, double fraction, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(cell.left(), cell.center().y() - 2, cell.width(), 4);
    p.fillPath(GlassPaint::capsule(track), GlassPaint::alpha(Theme::fg(), 0.06));
    const QRectF bar = barRect(cell, offset, fraction);
    p.setClipRect(cell);
    p.fillPath(GlassPaint::capsule(bar), GlassPaint::alpha(color, 0.9));
    p.restore();
}

QSizeF NetRowDelegate::chipSize(const QString& text)
{
    const QFontMetricsF fm(chipFont());
    return {std::ceil(fm.horizontalAdvance(text)) + 12, std::ceil(fm.height()) + 4};
}

void NetRowDelegate::paintChip(QPainter& p, const QRectF& rect, const QString& text)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = operationColor();
    GlassPaint::fill(p, rect, 5, GlassPaint::alpha(c, 0.14));
    GlassPaint::hairline(p, rect, 5, GlassPaint::alpha(c, 0.35));
    p.setFont(chipFont());
    p.setPen(c);
    p.drawText(rect.adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextForceLeftToRight, text);
    p.restore();
}

void NetRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const NetEntry* e = model_.entry(row);
    if (!e)
        return;
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF r = QRectF(option.rect).adjusted(inset, 0, -inset, 0);
    const NetLayout layout{r.width()};
    const bool failed = model_.failed(row);
    const bool selected = selected_ && *selected_ == e->id;
    const bool dark = GlassPaint::dark();

    QColor fill = Qt::transparent;
    if (selected)
        fill = GlassPaint::alpha(Theme::accent(), 0.2);
    else if (failed)
        fill = GlassPaint::alpha(Theme::red(), 0.1);
    else if (row % 2 == 1)
        fill = GlassPaint::alpha(Theme::fg(), dark ? 0.022 : 0.03);
    const QPainterPath shape = GlassPaint::continuousRect(r, 10);
    p.setClipPath(shape);
    if (fill.alpha() > 0)
        p.fillPath(shape, fill);
    if (selected)
        p.fillRect(QRectF(r.left(), r.top(), 3, r.height()), selectionBarColor());

    const RequestTableModel::RowTexts texts = model_.texts(row);
    const QColor secondary = Theme::secondaryText();
    const QColor red = Theme::red();
    const double sp = NetLayout::spacing;
    double x = r.left() + NetLayout::padding;
    const double top = r.top();
    const double h = r.height();
    auto cell = [&](double width) {
        const QRectF c(x, top, width, h);
        x += width + sp;
        return c;
    };

    p.setFont(rowFont());
    const AppearanceSettings& settings = Theme::settings();
    drawLine(p, cell(NetLayout::time()), Pretty::formatter(settings.showMs()).format(e->started),
             failed ? red : secondary);

    const QRectF statusCell = cell(NetLayout::statusWidth);
    const QSizeF pill = Pill::size(texts.status, 38.0);
    const int code = e->status ? int(std::clamp<qint64>(*e->status, -1, 100000)) : 0;
    Pill::paint(p, QRectF(statusCell.left(), statusCell.center().y() - pill.height() / 2, pill.width(), pill.height()),
                texts.status, Theme::status(e->status ? std::optional<int>(code) : std::nullopt, failed));

    p.setFont(rowFont(QFont::Medium));
    drawLine(p, cell(NetLayout::methodWidth), LineText::plain(e->method, 40), Theme::method(e->method));

    // The URL's text gives way before the chip and the badge.
    const QRectF urlCell = cell(layout.url());
    double right = urlCell.right();
    QSizeF chip;
    QSizeF badge;
    QString operation;
    if (e->operation) {
        operation = LineText::plain(*e->operation, 80);
        chip = chipSize(operation);
    }
    if (e->rule)
        badge = RuleBadge::size(*e->rule);
    double reserved = 0;
    if (e->operation)
        reserved += chip.width() + 6;
    if (e->rule)
        reserved += badge.width() + 6;
    const double textWidth = std::max(0.0, urlCell.width() - reserved);
    p.setFont(rowFont());
    const QFontMetricsF fm(p.font());
    const double hostWidth = std::min(fm.horizontalAdvance(texts.host), textWidth);
    double tx = urlCell.left();
    if (!texts.host.isEmpty()) {
        drawLine(p, QRectF(tx, top, hostWidth, h), texts.host, secondary);
        tx += hostWidth;
    }
    const double pathWidth = std::max(0.0, urlCell.left() + textWidth - tx);
    if (pathWidth > 0)
        drawLine(p, QRectF(tx, top, pathWidth, h), texts.path, failed ? red : Theme::text());
    const double usedText = std::min(textWidth, hostWidth + fm.horizontalAdvance(texts.path));
    double ax = urlCell.left() + usedText + 6;
    if (e->operation) {
        const QRectF chipRect(ax, top + (h - chip.height()) / 2, chip.width(), chip.height());
        if (chipRect.right() <= right + 0.5)
            paintChip(p, chipRect, operation);
        ax += chip.width() + 6;
    }
    if (e->rule) {
        const QRectF badgeRect(ax, top + (h - badge.height()) / 2, badge.width(), badge.height());
        if (badgeRect.right() <= right + 0.5)
            RuleBadge::paint(p, badgeRect, *e->rule);
    }

    p.setFont(rowFont());
    drawLine(p, cell(NetLayout::durationWidth), e->durationText(), failed ? red : Theme::text(), true);
    drawLine(p, cell(NetLayout::sizeWidth), e->size ? Pretty::bytes(*e->size) : QString(), secondary, true);

    if (layout.timeline() > 0) {
        QColor bar = Theme::accent();
        if (!e->done)
            bar = GlassPaint::alpha(Theme::gray(), 0.6);
        else if (failed)
            bar = red;
        else if (e->rule && *e->rule == u"delay")
            bar = Theme::orange();
        const WaterfallBar geometry = model_.bar(row);
        paintBar(p, cell(layout.timeline()), geometry.offset, geometry.fraction, bar);
    }
    p.restore();
}

} // namespace mirelto
