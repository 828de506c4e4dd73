/*
 * Paints one captured request as a table row: background plate, time, status pill, method, URL
 * with optional operation chip and rule badge, duration, size and waterfall bar. paint() takes the
 * entry and its texts from the model and walks the columns from left to right, each cell moving a
 * shared x position on. Text goes through drawLine(), which places glyphs directly for plain ASCII
 * and otherwise leaves the layout to Qt. The font size is fitted to the time column, and repeated
 * shapes come from one pixmap cache. These caches are plain function statics, so painting must
 * stay on one thread.
 */
#include "network/views/NetRowDelegate.h"

#include "network/RequestTableModel.h"
#include "network/views/RuleBadge.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/LineText.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Pill.h"

#include <QCache>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>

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

// The fonts a row draws with and their metrics, made once per setting.
struct RowFonts {
    // The settings the fonts were made for. Empty at first, so the first call of rowFonts() builds
    // them; the pill and badge sprites also put it in their own keys.
    QString key;
    QFont regular;
    QFont medium;
    QFontMetricsF regularMetrics{QFont()};
    QFontMetricsF mediumMetrics{QFont()};
    QRawFont regularRaw;
    QRawFont mediumRaw;
};

const RowFonts& rowFonts()
{
    static RowFonts fonts;
    const AppearanceSettings& settings = Theme::settings();
    // The milliseconds and 12-hour switches count here because rowFont() sizes the font to the
    // time text, whose length depends on them.
    const QString key = settings.monoFont() + QString::number(settings.textScale()) + (settings.showMs() ? u'm' : u'-')
        + (settings.hour12() ? u'h' : u'-');
    if (fonts.key != key) {
        fonts.regular = NetRowDelegate::rowFont();
        fonts.medium = NetRowDelegate::rowFont(QFont::Medium);
        fonts.regularMetrics = QFontMetricsF(fonts.regular);
        fonts.mediumMetrics = QFontMetricsF(fonts.medium);
        fonts.regularRaw = QRawFont::fromFont(fonts.regular);
        fonts.mediumRaw = QRawFont::fromFont(fonts.medium);
        fonts.key = key;
    }
    return fonts;
}

// The pieces of rows that repeat from row to row (fills, pills, chips,
// badges, the waterfall's track), rendered once and then copied: during a
// flood every turn repaints the rows, and filling and stroking rounded
// shapes costs many times a copy. Keyed by everything that shows.
struct Sprite {
    // Holds device pixels with the ratio set on it, so the height in row coordinates is the
    // pixmap's height divided by that ratio.
    QPixmap pixmap;
    // The width of what was drawn (a text's advance).
    double width = 0;
};

// One cache serves all kinds of sprite; the first letter of a key (k, f, p, c or b) keeps the
// kinds apart.
QCache<QString, Sprite>& sprites()
{
    // In kilobytes: a screenful of rows several times over.
    static QCache<QString, Sprite> cache(16 * 1024);
    return cache;
}

// Gives the sprite stored under the key, or renders it now. On a hit the size, the width and the
// render function are ignored, so whatever changes the picture must be in the key. Draw from the
// returned reference before asking for another sprite: a later insert may evict this one.
template <typename Render>
const Sprite& sprite(const QString& key, QSizeF size, double width, qreal dpr, Render render)
{
    QCache<QString, Sprite>& cache = sprites();
    if (const Sprite* hit = cache.object(key))
        return *hit;
    auto* made = new Sprite;
    made->width = width;
    // Rounded up to whole device pixels and at least 1 x 1, since a painter can't open on a null
    // pixmap. A size of 53 x 17 at a ratio of 1.5 gives 80 x 26.
    const QSize px(std::max(1, int(std::ceil(size.width() * dpr))), std::max(1, int(std::ceil(size.height() * dpr))));
    made->pixmap = QPixmap(px);
    made->pixmap.setDevicePixelRatio(dpr);
    made->pixmap.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the pixmap is moved or put in the cache.
        QPainter painter(&made->pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        render(painter);
    }
    // Four bytes a pixel, in kilobytes to match the cache's limit: a 1200 x 32 plate at ratio 2 is
    // 2400 x 64 pixels and costs 600. The limit for one sprite is 2048, an eighth of the cache.
    const int cost = std::max(1, px.width() * px.height() * 4 / 1024);
    if (cost > cache.maxCost() / 8) {
        // Too big to keep: drawn from this one until the next.
        static Sprite scratch;
        scratch = std::move(*made);
        delete made;
        return scratch;
    }
    // QCache deletes an object at once if it costs more than the whole cache. The check above
    // rules that out, so the reference is still good after the insert.
    const Sprite& kept = *made;
    cache.insert(key, made, cost);
    return kept;
}

qreal ratioOf(const QPainter& p)
{
    return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

// The hexadecimal form includes alpha, so two strengths of one colour get different sprites.
QString colorKey(const QColor& c)
{
    return QString::number(c.rgba(), 16);
}

bool printableAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

// Plain ASCII in the code font needs no shaping: its glyphs are looked up
// and placed one after another, which costs a fraction of laying the text
// out on every row of every repaint. Cut with "…" when it does not fit, at
// the end or in the middle.
struct PlainRun {
    QList<quint32> glyphs;
    QList<QPointF> advances;
    double width = 0;
    // False when the font lacks a glyph: the text is then laid out as usual.
    bool ok = false;
};

// Returns with ok false when the font is invalid, the text has a character outside 0x20 to 0x7E,
// or a needed glyph is missing; the other fields may then be half filled, so check ok first. An
// empty text is fine and gives an empty run.
PlainRun layoutPlain(const QRawFont& raw, const QString& text, double room, Qt::TextElideMode mode = Qt::ElideRight)
{
    PlainRun run;
    if (!raw.isValid() || !printableAscii(text))
        return run;
    run.glyphs = raw.glyphIndexesForString(text);
    // Glyph index 0 is the font's "missing glyph" box.
    if (std::find(run.glyphs.begin(), run.glyphs.end(), 0u) != run.glyphs.end())
        return run;
    run.advances = raw.advancesForGlyphIndexes(run.glyphs);
    for (const QPointF& a : run.advances)
        run.width += a.x();
    // With ten glyphs 7 wide, a 7 wide ellipsis and a room of 50, the budget is 43. The end cut
    // keeps six glyphs (42). The middle cut has 21.5 for the head, so it keeps three in front (21)
    // and then three from the back (42). Both come out 49 wide.
    if (run.width > room) {
        const QList<quint32> dots = raw.glyphIndexesForString(QStringLiteral("\u2026"));
        if (dots.isEmpty() || dots.front() == 0)
            return run;
        const double dotsWidth = raw.advancesForGlyphIndexes(dots).front().x();
        const double budget = room - dotsWidth;
        // The middle cut gives each side half of the room.
        const double headBudget = mode == Qt::ElideMiddle ? budget / 2 : budget;
        qsizetype head = 0;
        double used = 0;
        while (head < run.advances.size() && used + run.advances[head].x() <= headBudget)
            used += run.advances[head++].x();
        qsizetype tail = run.advances.size();
        if (mode == Qt::ElideMiddle) {
            // The tail is measured against the whole budget, so it also gets what the head left
            // over. Stopping at head keeps a glyph from being taken twice.
            while (tail > head && used + run.advances[tail - 1].x() <= budget)
                used += run.advances[--tail].x();
        }
        QList<quint32> glyphs = run.glyphs.mid(0, head);
        QList<QPointF> advances = run.advances.mid(0, head);
        glyphs.push_back(dots.front());
        advances.push_back(QPointF(dotsWidth, 0));
        // For a cut at the end, tail is still the full length and this adds nothing.
        glyphs.append(run.glyphs.mid(tail));
        advances.append(run.advances.mid(tail));
        run.glyphs = std::move(glyphs);
        run.advances = std::move(advances);
        run.width = used + dotsWidth;
    }
    run.ok = true;
    return run;
}

void drawPlain(QPainter& p, const QRawFont& raw, const PlainRun& run, QPointF baseline)
{
    QList<QPointF> positions;
    positions.reserve(run.glyphs.size());
    // Whole pixels, so that every glyph comes from the glyph cache at one
    // subpixel position.
    double x = baseline.x();
    // Only the drawn position is rounded, while x keeps its fraction, so errors don't add up:
    // advances of 7.2 land on 0, 7, 14, 22, 29.
    for (const QPointF& a : run.advances) {
        positions.push_back(QPointF(std::round(x), std::round(baseline.y())));
        x += a.x();
    }
    QGlyphRun glyphs;
    glyphs.setRawFont(raw);
    glyphs.setGlyphIndexes(run.glyphs);
    glyphs.setPositions(positions);
    p.drawGlyphRun(QPointF(), glyphs);
}

// The advance of a text in a row font.
double advance(const QRawFont& raw, const QFontMetricsF& fm, const QString& text)
{
    // With unlimited room the run is never cut, so this is the full width.
    const PlainRun run = layoutPlain(raw, text, std::numeric_limits<double>::max());
    return run.ok ? run.width : fm.horizontalAdvance(text);
}

// One line of text in a cell, cut with an ellipsis only when it does not
// fit; gives the width it took.
double drawLine(QPainter& p, const QFont& font, const QRawFont& raw, const QFontMetricsF& fm, const QRectF& rect,
                const QString& text, const QColor& color, bool trailing = false, Qt::TextElideMode mode = Qt::ElideRight)
{
    if (text.isEmpty() || rect.width() <= 0)
        return 0;
    // Centres ascent plus descent in the cell and gives the baseline: in a height of 32 with
    // ascent 11 and descent 3 it is (32 - 14) / 2 + 11 = 20.
    const double y = std::round(rect.top() + (rect.height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent());
    p.setPen(color);
    const PlainRun run = layoutPlain(raw, text, rect.width(), mode);
    if (run.ok) {
        drawPlain(p, raw, run, QPointF(trailing ? rect.right() - run.width : rect.left(), y));
        return run.width;
    }
    double width = fm.horizontalAdvance(text);
    QString shown = text;
    if (width > rect.width()) {
        shown = fm.elidedText(text, mode, rect.width());
        width = fm.horizontalAdvance(shown);
    }
    // Needed only on this path, since a glyph run carries its own raw font. The text is cut first
    // and only then prepared for its direction.
    p.setFont(font);
    p.drawText(QPointF(trailing ? rect.right() - width : rect.left(), y), BidiText::shown(shown, p.layoutDirection()));
    return width;
}

} // namespace

NetRowDelegate::NetRowDelegate(const RequestTableModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model)
{
}

// The height depends on the density alone, so rows are equally high. The return after the switch
// covers a value outside the three cases.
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

// The factor, at most 1, by which the 12 point code font must shrink for the time column to hold
// its text. It is measured again only when the key changes.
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
        // Tries sizes 12, 11.76, 11.52 and so on until the sample fits. If none does, the search
        // gives up at about half size and that factor is used.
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

// Other weights use the factor measured on the default one, so the row's fonts keep the same size.
QFont NetRowDelegate::rowFont(QFont::Weight weight)
{
    return Theme::monoFont(12 * fontFactor(), weight);
}

// One accent gets a lighter bar of its own; other accents are used as they are.
QColor NetRowDelegate::selectionBarColor()
{
    return Theme::settings().accentHex() == 0x29B8CC ? Theme::rgb(0x5FF0FF) : Theme::accent();
}

// Shares the room between host and path. Host 100, path 200 and a minimum of 35: a room of 250
// gives 50 and 200, but a room of 220 would leave the host 20, so it is dropped and the path gets
// all 220. A host shorter than the minimum is shown whole or not at all.
NetRowDelegate::UrlSplit NetRowDelegate::splitURL(double host, double path, double room, double minHost)
{
    room = std::max(0.0, room);
    if (host + path <= room)
        return {host, path};
    const double left = room - path;
    if (left >= std::min(host, minHost))
        return {left, path};
    return {0, room};
}

// Offset and fraction are shares of the cell's width; values that aren't finite count as 0. The
// bar ends at the cell's edge and is at least 3 wide: in a cell of 100, offset 0.9 with fraction
// 0.5 gives 90 to 100, and offset 1 gives 97 to 100.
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
    const QColor trackColor = GlassPaint::alpha(Theme::fg(), 0.06);
    const qreal dpr = ratioOf(p);
    // The track's height is fixed at 4, so the width, colour and pixel ratio are enough for the
    // key.
    const Sprite& t = sprite(u'k' + QString::number(track.width()) + u'\x1f' + colorKey(trackColor) + u'\x1f'
                                 + QString::number(dpr),
                             track.size(), track.width(), dpr, [&](QPainter& painter) {
                                 painter.fillPath(GlassPaint::capsule(QRectF(QPointF(), track.size())), trackColor);
                             });
    p.drawPixmap(QPointF(track.left(), std::round(track.top())), t.pixmap);
    const QRectF bar = barRect(cell, offset, fraction);
    // In a cell narrower than 3 the minimum bar would stick out; the clip cuts it off.
    p.setClipRect(cell);
    p.fillPath(GlassPaint::capsule(bar), GlassPaint::alpha(color, 0.9));
    p.restore();
}

// Leaves 6 on each side of the text, the same 6 by which paintChip() insets it; change both
// together.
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
    // Compared by the request's id, not by row number, so the highlight stays with the request
    // when its row changes.
    const bool selected = selected_ && *selected_ == e->id;
    const bool dark = GlassPaint::dark();

    // One tint at most: selection wins over failure, failure over the stripe of odd rows. A failed
    // row that is selected still shows its red texts.
    QColor fill = Qt::transparent;
    if (selected)
        fill = GlassPaint::alpha(Theme::accent(), 0.2);
    else if (failed)
        fill = GlassPaint::alpha(Theme::red(), 0.1);
    else if (row % 2 == 1)
        fill = GlassPaint::alpha(Theme::fg(), dark ? 0.022 : 0.03);
    const qreal dpr = ratioOf(p);
    if (fill.alpha() > 0 || selected) {
        const QColor barColor = selected ? selectionBarColor() : QColor(Qt::transparent);
        // The \x1f between fields keeps neighbouring values from running together into the key of
        // another sprite.
        const QString key = u'f' + QString::number(r.width()) + u'x' + QString::number(r.height()) + u'\x1f'
            + colorKey(fill) + u'\x1f' + colorKey(barColor) + u'\x1f' + QString::number(dpr);
        const Sprite& plate = sprite(key, r.size(), r.width(), dpr, [&](QPainter& painter) {
            const QPainterPath shape = GlassPaint::continuousRect(QRectF(QPointF(), r.size()), 10);
            if (fill.alpha() > 0)
                painter.fillPath(shape, fill);
            // The bar follows the row's rounded corners.
            if (selected)
                painter.fillPath(shape.intersected(GlassPaint::continuousRect(QRectF(0, 0, 3, r.height()), 0)),
                                 barColor);
        });
        p.drawPixmap(r.topLeft(), plate.pixmap);
    }
    const RowFonts& fonts = rowFonts();

    const RequestTableModel::RowTexts texts = model_.texts(row);
    const QColor secondary = Theme::secondaryText();
    const QColor red = Theme::red();
    const double sp = NetLayout::spacing;
    double x = r.left() + NetLayout::padding;
    const double top = r.top();
    const double h = r.height();
    // Hands out the next column and moves x past it, so cells must be taken in column order, even
    // when nothing is drawn in one.
    auto cell = [&](double width) {
        const QRectF c(x, top, width, h);
        x += width + sp;
        return c;
    };

    const AppearanceSettings& settings = Theme::settings();
    drawLine(p, fonts.regular, fonts.regularRaw, fonts.regularMetrics, cell(NetLayout::time()),
             Pretty::formatter(settings.showMs()).format(e->started), failed ? red : secondary);

    const QRectF statusCell = cell(NetLayout::statusWidth);
    // Clamped while still 64 bits wide, so a huge status can't wrap around when narrowed to int. A
    // missing status goes to the theme as nullopt, not as 0.
    const int code = e->status ? int(std::clamp<qint64>(*e->status, -1, 100000)) : 0;
    const QColor statusColor = Theme::status(e->status ? std::optional<int>(code) : std::nullopt, failed);
    const QString pillKey = u'p' + fonts.key + u'\x1f' + colorKey(statusColor) + u'\x1f' + QString::number(dpr)
        + u'\x1f' + texts.status;
    // Measured only when the pill is not cached yet. On a hit it stays unset, which sprite()
    // ignores, and that is why the height below is read back from the pixmap.
    QSizeF pill;
    if (!sprites().contains(pillKey))
        pill = Pill::size(texts.status, 38.0);
    const Sprite& pillSprite = sprite(pillKey, pill, pill.width(), dpr, [&](QPainter& painter) {
        Pill::paint(painter, QRectF(QPointF(), pill), texts.status, statusColor);
    });
    const double pillHeight = pillSprite.pixmap.height() / dpr;
    p.drawPixmap(QPointF(statusCell.left(), std::round(statusCell.center().y() - pillHeight / 2)), pillSprite.pixmap);

    drawLine(p, fonts.medium, fonts.mediumRaw, fonts.mediumMetrics, cell(NetLayout::methodWidth), LineText::plain(e->method, 40),
             Theme::method(e->method));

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
    // Each extra takes its width and a gap of 6: a chip of 53 and a badge of 40 reserve 105, which
    // leaves 195 for the text in a cell of 300.
    double reserved = 0;
    if (e->operation)
        reserved += chip.width() + 6;
    if (e->rule)
        reserved += badge.width() + 6;
    const double textWidth = std::max(0.0, urlCell.width() - reserved);
    const QFontMetricsF& fm = fonts.regularMetrics;
    // The path tells requests apart: the host gives way first.
    const double hostFull = texts.host.isEmpty() ? 0 : advance(fonts.regularRaw, fm, texts.host);
    const double pathFull = advance(fonts.regularRaw, fm, texts.path);
    // Below about five average characters a cut host says too little, so it is left out.
    const UrlSplit split = splitURL(hostFull, pathFull, textWidth, 5 * fm.averageCharWidth());
    double tx = urlCell.left();
    if (split.host > 0)
        tx += drawLine(p, fonts.regular, fonts.regularRaw, fm, QRectF(tx, top, split.host, h), texts.host, secondary,
                       false, Qt::ElideMiddle);
    // Starts where the host really ended, not where its share ended. The middle cut keeps the end
    // of a long path readable.
    if (split.path > 0)
        tx += drawLine(p, fonts.regular, fonts.regularRaw, fm, QRectF(tx, top, split.path, h), texts.path,
                       failed ? red : Theme::text(), false, Qt::ElideMiddle);
    const double usedText = tx - urlCell.left();
    double ax = urlCell.left() + usedText + 6;
    if (e->operation) {
        const QRectF chipRect(ax, top + (h - chip.height()) / 2, chip.width(), chip.height());
        // Drawn whole or not at all, with half a pixel of tolerance for rounding. ax moves on
        // either way, so a badge behind a chip that didn't fit is left out too.
        if (chipRect.right() <= right + 0.5) {
            const Sprite& c = sprite(u'c' + QString::number(dpr) + u'\x1f' + operation, chipRect.size(), chip.width(), dpr,
                                     [&](QPainter& painter) { paintChip(painter, QRectF(QPointF(), chip), operation); });
            p.drawPixmap(QPointF(std::round(chipRect.left()), std::round(chipRect.top())), c.pixmap);
        }
        ax += chip.width() + 6;
    }
    if (e->rule) {
        const QRectF badgeRect(ax, top + (h - badge.height()) / 2, badge.width(), badge.height());
        if (badgeRect.right() <= right + 0.5) {
            const QString rule = *e->rule;
            const Sprite& b = sprite(u'b' + fonts.key + colorKey(RuleBadge::color(rule)) + QString::number(dpr) + u'\x1f' + RuleBadge::label(rule),
                                     badgeRect.size(), badge.width(), dpr,
                                     [&](QPainter& painter) { RuleBadge::paint(painter, QRectF(QPointF(), badge), rule); });
            p.drawPixmap(QPointF(std::round(badgeRect.left()), std::round(badgeRect.top())), b.pixmap);
        }
    }

    // Aligned to the right edge of its column, like the size after it.
    drawLine(p, fonts.regular, fonts.regularRaw, fm, cell(NetLayout::durationWidth), e->durationText(),
             failed ? red : Theme::text(), true);
    // An unknown size draws nothing, but its cell is still taken, so the timeline keeps its place.
    drawLine(p, fonts.regular, fonts.regularRaw, fm, cell(NetLayout::sizeWidth), e->size ? Pretty::bytes(*e->size) : QString(),
             secondary, true);

    if (layout.timeline() > 0) {
        // The order matters: a running request is gray whatever else holds, and a failed one is
        // red even under a delay rule.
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
