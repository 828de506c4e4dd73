/*
 * Lays out a card that describes one captured network exchange and paints it into a bitmap. lay()
 * stacks the blocks from top to bottom; a block function measures its text through the Canvas,
 * appends paint operations and returns the height it took, which sets where the next block starts.
 * Layers that belong behind content whose height is still unknown go into slots reserved in the
 * operation list beforehand. render() runs the list in order over a base gradient, so the order of
 * appending is the stacking order, while measure() stops after the layout. The accent, app icon,
 * locale and language come from a ShareLook passed in by the caller.
 */
#include "network/ShareCard.h"

#include "localisation/L10n.h"
#include "network/ShareCardPaint.h"
#include "network/ShareMask.h"
#include "ui/AppIconImage.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Shapes.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace mirelto {

// Takes the accent, icon, locale and language at one moment, so a card laid out later uses these
// values even if the settings change in between.
ShareLook ShareLook::current()
{
    ShareLook look;
    look.accent = Theme::accent();
    // Small icons get a fixed light cyan while the default accent is in use; a custom accent is
    // used for them unchanged.
    look.iconAccent = Theme::defaultAccent() ? QColor(95, 240, 255) : look.accent;
    look.appIcon = AppIconImage::image(Theme::settings().appIcon());
    look.locale = QLocale();
    look.lang = L10n::lang();
    // The families are looked up once; let that happen here rather than on a
    // drawing thread.
    (void)ShareStyle::font(12, QFont::Normal);
    (void)ShareStyle::sansFont(12, QFont::Normal);
    return look;
}

namespace ShareCard {

namespace {

namespace Paint = ShareCardPaint;
using Op = std::function<void(QPainter&)>;

// The margin on all four sides. The blocks get the card's width less twice this, and the height
// includes it above the header and below the footer.
constexpr double kPad = 36;
// The vertical gap between stacked blocks; lay() adds it after each block but the footer.
constexpr double kSection = 18;
// 72 dots per inch: a point of the card is one logical pixel.
constexpr int kDotsPerMeter = 2835;
// The opacity of a shadow's core, as a share of its colour's.
constexpr double kShadowCore = 0.6;

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(std::clamp(c.alphaF() * a, 0.0, 1.0)));
    return c;
}

QColor white(double a)
{
    return withAlpha(QColor(255, 255, 255), a);
}

QColor black(double a)
{
    return withAlpha(QColor(0, 0, 0), a);
}

QFont sans(double size, QFont::Weight weight)
{
    return ShareStyle::sansFont(size, weight);
}

QFont mono(double size, QFont::Weight weight)
{
    return ShareStyle::font(size, weight);
}

// The layout collects what to paint while it measures; the bitmap is made
// once the height is known and the list is painted into it.
struct Canvas {
    // Holds no picture, it just gives font metrics a device. It has the same resolution and pixel
    // ratio as the image made in render(); if the two differed, text would be painted wider or
    // narrower than it was measured.
    QImage device{1, 1, QImage::Format_RGB32};
    // Painted from first to last, so a later entry covers an earlier one. An empty entry is a
    // reserved slot.
    std::vector<Op> ops;
    // A reference, so the look must outlive the canvas. measure() and render() keep to this by
    // dropping the canvas before they return.
    const ShareLook& look;

    explicit Canvas(const ShareLook& l) : look(l)
    {
        device.setDotsPerMeterX(kDotsPerMeter);
        device.setDotsPerMeterY(kDotsPerMeter);
        device.setDevicePixelRatio(scale);
    }
    QFontMetricsF metrics(const QFont& font) const { return QFontMetricsF(font, &device); }
    double height(const QFont& font) const { return metrics(font).height(); }
    double width(const QFont& font, const QString& text) const { return metrics(font).horizontalAdvance(text); }
    // Keeps a place in the painting order for something that can be built later. It returns an
    // index and not a reference, because later additions may reallocate the vector.
    size_t reserve()
    {
        ops.emplace_back();
        return ops.size() - 1;
    }
    void add(Op op) { ops.push_back(std::move(op)); }
    // Uses the language stored in the look, so the whole card is in one language even if the
    // application's language changes meanwhile.
    QString tr(const char* en, const char* ru) const { return L10n::tr(look.lang, en, ru); }
    QString tr(const L10nText& en, const L10nText& ru) const { return L10n::tr(look.lang, en, ru); }

    // One line of text with its top at `y`.
    void text(double x, double y, const QFont& font, const QColor& color, const QString& s)
    {
        // QPainter::drawText takes the baseline, while callers pass the top of the line, so the
        // ascent is added once here.
        const double ascent = metrics(font).ascent();
        // Captures copies, since the operation runs after the layout function that called this has
        // returned.
        add([=](QPainter& p) {
            p.setFont(font);
            p.setPen(color);
            p.drawText(QPointF(x, y + ascent), BidiText::shown(s, p.layoutDirection()));
        });
    }
    void symbol(const QRectF& rect, const QString& name, const QColor& tint)
    {
        // The symbol is rasterised during layout at device pixels, so a 14 point icon at scale 2
        // is made 28 pixels wide and is not enlarged when painted.
        const QImage img = Symbols::image(name, int(std::lround(rect.width() * scale)), tint);
        // Without a picture nothing is painted, but the caller has already counted the icon's
        // space, so the text beside it stays where it is.
        if (img.isNull())
            return;
        add([=](QPainter& p) { p.drawImage(rect, img); });
    }
};

// A text cut short enough that eliding or wrapping it stays cheap.
QString bounded(const QString& text, qsizetype chars)
{
    if (text.size() <= chars)
        return text;
    // A cut after a high surrogate would leave half a character, so one more unit is dropped. The
    // limit must be at least 1 here, as the unit before the cut is read.
    qsizetype n = chars;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

QString elided(const Canvas& c, const QFont& font, const QString& text, double width)
{
    return c.metrics(font).elidedText(bounded(text, 2000), Qt::ElideRight, width);
}

// Runs on one line, cut at the end with "…" when they are wider than `width`.
struct Piece {
    QString text;
    QFont font;
    QColor color;
    // Set for pieces that fit whole, to advance to the next one. A shortened piece keeps 0, which
    // is enough because nothing follows it.
    double width = 0;
};

// Draws differently styled pieces side by side. The caller gives one ascent for the whole line, so
// normal and bold pieces stand on the same baseline even if their own ascents differ.
void drawPieces(Canvas& c, double x, double y, double width, std::vector<Piece> pieces, double lineAscent)
{
    double used = 0;
    std::vector<Piece> shown;
    for (Piece& piece : pieces) {
        const QFontMetricsF fm = c.metrics(piece.font);
        const double w = fm.horizontalAdvance(piece.text);
        if (used + w <= width) {
            used += w;
            piece.width = w;
            shown.push_back(std::move(piece));
            continue;
        }
        // The widest start of this piece that leaves room for the ellipsis.
        const QString dots = QStringLiteral("\u2026");
        const double room = width - used - fm.horizontalAdvance(dots);
        // Binary search for the longest prefix that fits. The middle is rounded up so that lo =
        // mid makes progress: with lo 3 and hi 4 it tries 4, where rounding down would try 3 again
        // and loop forever. If no character fits, lo stays 0 and the piece becomes the ellipsis
        // alone.
        qsizetype lo = 0, hi = piece.text.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (fm.horizontalAdvance(piece.text.left(mid)) <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        // The search counts UTF-16 units and can stop inside a surrogate pair; the half left over
        // is dropped.
        if (lo > 0 && piece.text.at(lo - 1).isHighSurrogate())
            --lo;
        piece.text = piece.text.left(lo) + dots;
        shown.push_back(std::move(piece));
        // The pieces after the shortened one are left out, so the ellipsis ends the line.
        break;
    }
    // The pieces are moved into the operation, which owns them until painting.
    c.add([x, y, lineAscent, shown = std::move(shown)](QPainter& p) {
        double at = x;
        for (const Piece& piece : shown) {
            p.setFont(piece.font);
            p.setPen(piece.color);
            p.drawText(QPointF(at, y + lineAscent), BidiText::shown(piece.text, p.layoutDirection()));
            at += piece.width;
        }
    });
}

// A wrapped text: at most `maxLines` lines (0: any number), the last one
// ending in "…" when the text goes on.
struct Wrapped {
    double height = 0;
    // Lets a caller centre an icon on the first line however many lines follow.
    double firstLineHeight = 0;
};

// Breaks the text into lines at once, so the height can be returned, and draws the same lines
// later. A limited text that overflows is laid out twice, the second time with room for the
// ellipsis on its last line.
Wrapped wrap(Canvas& c, double x, double y, double width, QString text, const QFont& font, const QColor& color,
             const QList<QTextLayout::FormatRange>& formats, int maxLines, QTextOption::WrapMode mode,
             const QColor& ellipsisColor)
{
    bool cut = false;
    // Bounds the work before the layout sees the text. With a width of 400 and 6 lines, at most 6
    // * (100 + 8) = 648 units are kept. The cut is remembered, because the shortened text may fit
    // the lines although the full one would not.
    if (maxLines > 0) {
        // No line holds more than this many characters of these fonts.
        const qsizetype most = qsizetype(maxLines) * qsizetype(width / 4 + 8);
        cut = text.size() > most;
        text = bounded(text, most);
    }
    // QTextLayout cannot be copied but std::function needs a copyable target, so the paint
    // operation shares ownership of the layout.
    auto layout = std::make_shared<QTextLayout>(text, font, &c.device);
    QTextOption option;
    option.setWrapMode(mode);
    layout->setTextOption(option);
    QList<QTextLayout::FormatRange> kept;
    // The formats must be sorted by start, since the first one past the end stops the loop. One
    // that crosses the cut is clipped: start 90 and length 30 in a text of 100 becomes length 10.
    for (QTextLayout::FormatRange f : formats) {
        if (f.start >= text.size())
            break;
        f.length = int(std::min<qsizetype>(f.length, text.size() - f.start));
        kept.push_back(f);
    }
    layout->setFormats(kept);
    // Keeps the shaping results after endLayout(), so drawing the lines later need not work them
    // out again.
    layout->setCacheEnabled(true);
    const QString dots = QStringLiteral("\u2026");
    const double dotsWidth = c.width(font, dots);

    // Lays out up to `limit` lines, 0 meaning no limit, and returns how many were placed and
    // whether text was left over. It can be repeated, as beginLayout() starts afresh.
    auto run = [&](int limit, bool lastShort) {
        layout->beginLayout();
        int n = 0;
        double at = 0;
        bool more = false;
        for (;;) {
            // The extra line is a probe: it is valid just when text remains. It stays in the
            // layout, so the code below counts to `lines` and not to the layout's own line count.
            if (limit > 0 && n == limit) {
                more = layout->createLine().isValid();
                break;
            }
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            // The last line is made narrower by the width of the ellipsis, which is drawn after it
            // separately. The width is kept at 1 or more for very narrow columns.
            const bool last = lastShort && limit > 0 && n == limit - 1;
            line.setLineWidth(std::max(1.0, last ? width - dotsWidth : width));
            line.setPosition(QPointF(0, at));
            at += line.height();
            ++n;
        }
        layout->endLayout();
        return std::pair{n, more};
    };
    auto [lines, more] = run(maxLines, false);
    bool ellipsis = false;
    // The first pass uses the full width, so a text that just fits is not shortened for an
    // ellipsis it does not need. For example, a text needing three lines with a limit of two
    // leaves `more` set and is laid out again.
    if (maxLines > 0 && (more || cut)) {
        std::tie(lines, more) = run(maxLines, true);
        ellipsis = true;
    }
    Wrapped out;
    for (int i = 0; i < lines; ++i)
        out.height += layout->lineAt(i).height();
    // Without any line the height of the font stands in, here and in the total height below, so
    // the caller still advances by one row.
    out.firstLineHeight = lines > 0 ? layout->lineAt(0).height() : c.height(font);
    const double ascent = c.metrics(font).ascent();
    c.add([=](QPainter& p) {
        p.setFont(font);
        p.setPen(color);
        for (int i = 0; i < lines; ++i)
            layout->lineAt(i).draw(&p, QPointF(x, y));
        if (ellipsis && lines > 0) {
            const QTextLine last = layout->lineAt(lines - 1);
            // The ellipsis has its own pen because the last run's colour may differ from the
            // colour meant for the cut.
            p.setPen(ellipsisColor);
            // Placed where the text of the last line really ends, not at the column's edge, since
            // wrapping at a word may leave that line short.
            p.drawText(QPointF(x + last.naturalTextWidth(), y + last.y() + ascent),
                       BidiText::shown(dots, p.layoutDirection()));
        }
    });
    if (lines == 0)
        out.height = c.height(font);
    return out;
}

// Start and length count UTF-16 units in the text later given to wrap(), which expects the ranges
// in ascending order.
QTextLayout::FormatRange range(qsizetype start, qsizetype length, const QFont& font, const QColor& color)
{
    QTextLayout::FormatRange r;
    r.start = int(start);
    r.length = int(length);
    r.format.setFont(font);
    r.format.setForeground(color);
    return r;
}

// A shadow softened by a few widening outlines instead of a blur, which
// would cost a pass over every pixel of a tall panel. With `under` the
// shape that covers it, only the part of its core outside that shape is
// filled: the cover takes the rest into its own fill.
void softShadow(Canvas& c, const QRectF& rect, double radius, const QColor& color, double blur, QPointF offset,
                const QPainterPath& under = {})
{
    c.add([=](QPainter& p) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect.translated(offset);
        // The shadow's softness comes from eight outlines side by side. With a blur of 22 each is
        // 2.75 wide, and outline i covers the distance from (i - 1) * 2.75 to i * 2.75 outside the
        // shape, so they meet without overlapping.
        constexpr int steps = 8;
        const double step = blur / steps;
        p.setBrush(Qt::NoBrush);
        std::vector<Paint::Strip> sides;
        // Goes from the outermost outline to the innermost, gathering their sides so that they are
        // blended together after the loop.
        for (int i = steps; i >= 1; --i) {
            const double spread = step * (i - 0.5);
            // Runs from 1/9 at the outermost outline to 8/9 at the innermost. Squared and
            // multiplied by 0.25 below, it gives about 0.003 of the colour's alpha outside and
            // about 0.198 next to the shape.
            const double fade = 1.0 - double(i) / (steps + 1);
            Paint::strokeTall(p, r.adjusted(-spread, -spread, spread, spread), radius + spread,
                              QPen(withAlpha(color, 0.5 * fade * fade / steps * 4), step), &sides);
        }
        Paint::blendStrips(p, sides);
        // The area inside the outlines, filled more strongly than they are. A cover passed as
        // `under` must account for this same opacity in its own fill, as panel() does.
        const QPainterPath core = Shapes::continuousRect(r, radius);
        p.fillPath(under.isEmpty() ? core : core.subtracted(under), withAlpha(color, kShadowCore));
        p.restore();
    });
}

void hairline(QPainter& p, const QRectF& rect, double radius, const QBrush& brush,
              std::vector<Paint::Strip>* sides = nullptr)
{
    // A pen one point wide is centred on its path, so the path is moved in by half a point to keep
    // the border inside the rectangle. The radius shrinks by the same half so the corners stay
    // parallel to the outer shape.
    Paint::strokeTall(p, rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, radius - 0.5), QPen(brush, 1), sides);
}

// The panel's layers behind the content go into the slot kept before the
// content was laid out; the borders go over it.
void panel(Canvas& c, size_t slot, const QRectF& rect, double radius)
{
    const QPainterPath shape = Shapes::continuousRect(rect, radius);
    // softShadow() appends to the end of a list, but this shadow has to go below the content. A
    // temporary canvas catches the operation so that it can be moved into the reserved slot.
    Canvas shadow(c.look);
    softShadow(shadow, rect, radius, black(0.45), 22, QPointF(0, 12), shape);
    Op shadowOp = std::move(shadow.ops.front());
    // The shadow's core, the dark fill and the light gradient over it make
    // one fill: a pass over a tall panel's pixels costs more than the rest.
    auto layered = [](double light) {
        // What still shows through the three layers: 0.73 after the shadow's core, 0.75 of that
        // after the dark fill, then 1 - light. The 0.45 must match the shadow's colour above, or
        // the panel and the shadow around it drift apart.
        const double clear = (1 - 0.45 * kShadowCore) * (1 - 0.25) * (1 - light);
        const double alpha = 1 - clear;
        QColor c;
        // The black layers add no brightness, so the grey comes from the white layer alone,
        // divided by the combined alpha. At the top, light 0.075 gives alpha 0.494 and grey 39; at
        // the bottom, 0.03 gives 0.469 and grey 16.
        const int v = int(std::lround(255 * light / alpha));
        c.setRgb(v, v, v);
        c.setAlphaF(float(alpha));
        return c;
    };
    // Fills the slot taken before the content, so the shadow and fill are painted under text that
    // was added earlier than this.
    c.ops[slot] = [=](QPainter& p) {
        shadowOp(p);
        Paint::fillTall(p, shape, rect, radius, {{0, layered(0.075)}, {1, layered(0.03)}});
    };
    c.add([=](QPainter& p) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        std::vector<Paint::Strip> sides;
        hairline(p, rect, radius, white(0.1), &sides);
        // A second border over the even one: bright at the top left, gone by 0.32 of the diagonal,
        // clear up to 0.7 and faintly blue at the bottom right.
        QLinearGradient edge(rect.topLeft(), rect.bottomRight());
        edge.setColorAt(0, white(0.34));
        edge.setColorAt(0.32, white(0));
        edge.setColorAt(0.7, QColor(0, 0, 0, 0));
        edge.setColorAt(1, withAlpha(QColor(120, 220, 255), 0.16));
        hairline(p, rect, radius, edge, &sides);
        Paint::blendStrips(p, sides);
        p.restore();
    });
}

// Returns the size either way; with measureOnly it adds no operation, so a caller can measure
// first and place the badge afterwards.
QSizeF badge(Canvas& c, double x, double y, const QString& text, const QColor& color, double size, bool measureOnly)
{
    const QFont font = mono(size, QFont::Bold);
    const QString shown = elided(c, font, text, 220);
    // Leaves 10 points at either side and 5 above and below. A text 40 wide and 16 high makes a
    // badge of 60 by 26.
    const QSizeF s(c.width(font, shown) + 20, c.height(font) + 10);
    if (measureOnly)
        return s;
    const QRectF r(x, y, s.width(), s.height());
    c.add([=](QPainter& p) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Shapes::continuousRect(r, 8), withAlpha(color, 0.15));
        hairline(p, r, 8, withAlpha(color, 0.38));
        p.restore();
    });
    c.text(x + 10, y + 5, font, color, shown);
    return s;
}

// A missing status, or one below 1, has no status colour: it is red for an error and muted
// otherwise.
QColor statusColor(const ShareModel& m)
{
    if (!m.status || *m.status < 1)
        return m.isError ? Theme::red() : ShareStyle::secondary();
    // The status is 64 bits wide, so it is capped before the conversion to int, where a huge value
    // could otherwise turn into an unrelated number.
    return Theme::status(int(std::min<qint64>(*m.status, 100000)), m.isError);
}

QSizeF statusBadge(Canvas& c, double x, double y, const ShareModel& m, bool measureOnly)
{
    const QFont font = sans(13.5, QFont::DemiBold);
    const QString line = elided(c, font, m.statusLine(), 220);
    const double th = c.height(font);
    // The 22 is 11 points of padding at each end, then come the dot of 8, a gap of 7 and the text.
    // The dot's centre and the text's start below are built from the same numbers and must change
    // with them.
    const QSizeF s(22 + 8 + 7 + c.width(font, line), std::max(8.0, th) + 10);
    if (measureOnly)
        return s;
    const QColor color = statusColor(m);
    const QRectF r(x, y, s.width(), s.height());
    const QPointF dot(x + 11 + 4, y + s.height() / 2);
    c.add([=](QPainter& p) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = Shapes::capsule(r);
        p.fillPath(shape, withAlpha(color, 0.14));
        hairline(p, r, r.height() / 2, withAlpha(color, 0.38));
        // A halo of radius 8 that fades to nothing, painted before the solid dot of radius 4 so
        // that the dot lies on top.
        QRadialGradient glow(dot, 8);
        glow.setColorAt(0, withAlpha(color, 0.8));
        glow.setColorAt(1, withAlpha(color, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(dot, 8, 8);
        p.setBrush(color);
        p.drawEllipse(dot, 4, 4);
        p.restore();
    });
    c.text(x + 11 + 8 + 7, y + (s.height() - th) / 2, font, color, line);
    return s;
}

// A pill with an icon and a value, with the same measure-then-draw contract as badge(). Its height
// follows the taller of the two, and both are centred in it.
QSizeF stat(Canvas& c, double x, double y, const QString& symbol, const QString& value, bool measureOnly)
{
    const QFont font = sans(13, QFont::DemiBold);
    const double icon = 12 * 1.15;
    const double th = c.height(font);
    const QSizeF s(20 + icon + 6 + c.width(font, value), std::max(icon, th) + 10);
    if (measureOnly)
        return s;
    const QRectF r(x, y, s.width(), s.height());
    c.add([=](QPainter& p) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Shapes::capsule(r), white(0.06));
        hairline(p, r, r.height() / 2, white(0.1));
        p.restore();
    });
    c.symbol(QRectF(x + 10, y + (s.height() - icon) / 2, icon, icon), symbol, c.look.iconAccent);
    c.text(x + 10 + icon + 6, y + (s.height() - th) / 2, font, ShareStyle::text(), value);
    return s;
}

double header(Canvas& c, const ShareModel& m, double x, double y, double w)
{
    const QFont name = sans(17, QFont::Bold), sub = sans(11.5, QFont::Medium);
    const QFont dateFont = sans(12, QFont::Medium), appFont = sans(11.5, QFont::Normal);
    const double leftH = c.height(name) + 1 + c.height(sub);
    const QString date = dateText(m.date, c.look.locale);
    const QString app = m.app.isEmpty() ? QString() : elided(c, appFont, m.app, w / 2);
    const double rightH = c.height(dateFont) + (app.isEmpty() ? 0 : 2 + c.height(appFont));
    // The tallest of the icon and the two text columns sets the height; each is then centred in it
    // on its own.
    const double h = std::max({34.0, leftH, rightH});

    const QRectF icon(x, y + (h - 34) / 2, 34, 34);
    // Added before the icon so that it lies beneath. The corner radius and blur are fractions of
    // the icon's side of 34.
    softShadow(c, icon, 0.225 * 34, black(0.45), 0.12 * 34, QPointF(0, 0.06 * 34));
    // The picture and the accent are copied out so that the operation holds its own values and no
    // reference to the look.
    const QImage picture = c.look.appIcon;
    const QColor accent = c.look.accent;
    c.add([=](QPainter& p) {
        // Without a picture the shape alone, in the accent read beforehand:
        // the theme is not read off the UI thread.
        if (picture.isNull()) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(Shapes::continuousRect(icon, 0.225 * icon.width()), accent);
            p.restore();
        } else {
            AppIconImage::paint(p, icon, picture);
        }
    });
    const double tx = x + 34 + 12, ty = y + (h - leftH) / 2;
    c.text(tx, ty, name, ShareStyle::text(), QStringLiteral("MirelTo"));
    c.text(tx, ty + c.height(name) + 1, sub, ShareStyle::secondary(), c.tr("Network inspector", "Сетевой инспектор"));

    const double ry = y + (h - rightH) / 2;
    // Right-aligned by subtracting the measured width, so the font measured here has to be the
    // font drawn.
    c.text(x + w - c.width(dateFont, date), ry, dateFont, withAlpha(ShareStyle::text(), 0.85), date);
    if (!app.isEmpty())
        c.text(x + w - c.width(appFont, app), ry + c.height(dateFont) + 2, appFont, ShareStyle::secondary(), app);
    return h;
}

double hero(Canvas& c, const ShareModel& m, double x, double y, double w)
{
    // The panel's height is known only after its content, so its background gets its place in the
    // order now and is filled in by panel() at the end.
    const size_t slot = c.reserve();
    const double x0 = x + 20, w0 = w - 40;
    double at = y + 20;

    // The badge row: what goes left, then the stat pills from the right edge.
    struct Item {
        // Called twice for each item: once to measure, then at its final position, because the
        // vertical centring needs the height of the tallest item in the row.
        std::function<QSizeF(double, double, bool)> draw;
        QSizeF size;
    };
    std::vector<Item> left, right;
    // Captures by reference are sound here because the items are drawn before this function
    // returns. The operations they add to the canvas hold their own copies.
    left.push_back({[&](double ix, double iy, bool mo) {
                        return badge(c, ix, iy, m.method, Theme::method(m.method), 13.5, mo);
                    },
                    {}});
    left.push_back({[&](double ix, double iy, bool mo) { return statusBadge(c, ix, iy, m, mo); }, {}});
    if (m.rule) {
        const QString rule = *m.rule;
        // The rule is captured by value: the local string ends with this block, but the item is
        // drawn after it.
        left.push_back({[&c, rule](double ix, double iy, bool mo) {
                            return badge(c, ix, iy, rule.toUpper(), Theme::rule(rule), 11, mo);
                        },
                        {}});
    }
    if (!m.duration.isEmpty())
        right.push_back({[&](double ix, double iy, bool mo) { return stat(c, ix, iy, Symbols::name("clock"), m.duration, mo); },
                         {}});
    if (!m.size.isEmpty())
        right.push_back({[&](double ix, double iy, bool mo) {
                             return stat(c, ix, iy, Symbols::name("arrow.down.circle"), m.size, mo);
                         },
                         {}});
    double rowH = 0;
    for (auto* list : {&left, &right}) {
        for (Item& item : *list) {
            item.size = item.draw(0, 0, true);
            rowH = std::max(rowH, item.size.height());
        }
    }
    double lx = x0;
    for (Item& item : left) {
        item.draw(lx, at + (rowH - item.size.height()) / 2, false);
        lx += item.size.width() + 10;
    }
    // Placed from the right edge backwards, so the pills still read in the order they were listed.
    // With an edge at 700 and widths of 60 and 80, the second starts at 620 and the first at 550.
    double rx = x0 + w0;
    for (auto it = right.rbegin(); it != right.rend(); ++it) {
        rx -= it->size.width();
        it->draw(rx, at + (rowH - it->size.height()) / 2, false);
        rx -= 10;
    }
    at += rowH + 14;

    // The URL, coloured run by run.
    {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        // Past what six lines can show the runs are not needed.
        for (const ShareRun& run : urlRuns(bounded(m.url, 6 * 400))) {
            // The range starts at the length of the text so far, so it must be added before the
            // run's own text is appended.
            formats.push_back(range(text.size(), run.text.size(), mono(15, run.weight), run.color));
            text += run.text;
        }
        at += wrap(c, x0, at, w0, text, mono(15, QFont::Normal), ShareStyle::text(), formats, 6,
                   QTextOption::WrapAtWordBoundaryOrAnywhere, ShareStyle::faint())
                  .height;
    }
    if (m.operation) {
        at += 14;
        // Measured first to find the row's height, then drawn centred in it; the operation's name
        // gets what width is left.
        const QSizeF b = badge(c, x0, 0, QStringLiteral("GraphQL"), QColor(244, 114, 182), 11, true);
        const QFont opFont = mono(13, QFont::Medium);
        const double rowHeight = std::max(b.height(), c.height(opFont));
        badge(c, x0, at + (rowHeight - b.height()) / 2, QStringLiteral("GraphQL"), QColor(244, 114, 182), 11, false);
        const double ox = x0 + b.width() + 8;
        c.text(ox, at + (rowHeight - c.height(opFont)) / 2, opFont, ShareStyle::text(),
               elided(c, opFont, *m.operation, x0 + w0 - ox));
        at += rowHeight;
    }
    if (m.error) {
        at += 14;
        const QFont errFont = mono(12.5, QFont::Normal);
        QString error = *m.error;
        // An error may take any number of lines, and wrap() adds no ellipsis without a line limit,
        // so the cut and its mark are made here.
        if (error.size() > maxErrorChars)
            error = bounded(error, maxErrorChars) + QStringLiteral("\u2026");
        const double icon = 13 * 1.15;
        const double tx = x0 + icon + 8;
        // Wrapped before the icon is placed, because the icon is centred on the height of the
        // first line.
        const Wrapped text = wrap(c, tx, at, x0 + w0 - tx, error, errFont, QColor(252, 165, 165), {}, 0,
                                  QTextOption::WrapAtWordBoundaryOrAnywhere, {});
        c.symbol(QRectF(x0, at + (text.firstLineHeight - icon) / 2, icon, icon),
                 Symbols::name("exclamationmark.triangle.fill"), Theme::red());
        at += text.height;
    }
    // The lower padding, added before panel() so that the background takes it in.
    at += 20;
    panel(c, slot, QRectF(x, y, w, at - y), 18);
    return at - y;
}

// The title of a panel, upper-cased, with its meta text.
double titleRow(Canvas& c, double x, double y, double w, const QString& title, const QString& meta)
{
    QFont font = sans(11, QFont::Bold);
    // Has to be set before the title is measured, as the meta text starts 8 points after the
    // measured, spaced-out width.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    const QFont metaFont = mono(11, QFont::Medium);
    const double h = std::max(c.height(font), meta.isEmpty() ? 0.0 : c.height(metaFont));
    const QString upper = title.toUpper();
    c.text(x, y + (h - c.height(font)) / 2, font, ShareStyle::secondary(), upper);
    if (!meta.isEmpty()) {
        const double mx = x + c.width(font, upper) + 8;
        c.text(mx, y + (h - c.height(metaFont)) / 2, metaFont, ShareStyle::faint(), elided(c, metaFont, meta, x + w - mx));
    }
    return h;
}

// A header value in at most two lines, shortened in the middle when longer.
double headerValue(Canvas& c, double x, double y, double w, const QString& value, const QColor& color)
{
    const QFont font = mono(12, QFont::Normal);
    QString text = value;
    text.replace(u'\n', u' ');
    const double advance = std::max(1.0, c.width(font, QStringLiteral("M")));
    // At least 4 characters a line, whatever the width, so the head and tail below keep at least
    // one character each and the index head - 1 is valid.
    const qsizetype perLine = std::max<qsizetype>(4, qsizetype(w / advance));
    if (text.size() > 2 * perLine) {
        // Monospaced: the shortened text fills both lines without wrapping again.
        const qsizetype keep = perLine - 1;
        // With 50 characters to a line, a value of 300 keeps 49 from the start and 49 from the
        // end. With the ellipsis that makes 99, which fits in the 100 places of two lines.
        qsizetype head = keep, tail = 2 * perLine - 2 - keep;
        // Neither cut may split a surrogate pair: the head gives up a trailing high half and the
        // tail a leading low half.
        if (text.at(head - 1).isHighSurrogate())
            --head;
        if (text.at(text.size() - tail).isLowSurrogate())
            --tail;
        text = text.left(head) + QStringLiteral("\u2026") + text.right(tail);
    }
    // Wrapping anywhere fills both lines to the edge, which the character count above relies on.
    return wrap(c, x, y, w, text, font, color, {}, 2, QTextOption::WrapAnywhere, color).height;
}

double headerPanel(Canvas& c, double x, double y, double w, const QString& title,
                   const std::vector<ShareHeader>& rows, qsizetype more)
{
    const size_t slot = c.reserve();
    const double cx = x + 18, cw = w - 36;
    double at = y + 18;
    at += titleRow(c, cx, at, cw, title, QString()) + 10;
    const QFont nameFont = mono(11.5, QFont::Medium);
    const qsizetype shown = std::min<qsizetype>(qsizetype(rows.size()), maxHeaderRows);
    // Adds the rows over the limit to those the model had already left out: 3 too many here and 2
    // left out before show as 5 more.
    more += qsizetype(rows.size()) - shown;
    for (qsizetype i = 0; i < shown; ++i) {
        const ShareHeader& row = rows[size_t(i)];
        if (i > 0)
            at += 7;
        c.text(cx, at, nameFont, ShareStyle::key(), elided(c, nameFont, row.name, cw));
        at += c.height(nameFont) + 2;
        double vx = cx;
        if (row.masked) {
            const double icon = 9.5 * 1.15;
            // The lock is centred on a line of the font that headerValue() uses; the two sizes
            // have to stay the same.
            c.symbol(QRectF(cx, at + (c.height(mono(12, QFont::Normal)) - icon) / 2, icon, icon),
                     Symbols::name("lock.fill"), ShareStyle::secret());
            vx += icon + 5;
        }
        // A masked value starts after the lock, so its width is reduced by the same amount to keep
        // the right edge in place.
        at += headerValue(c, vx, at, cx + cw - vx, row.value,
                          row.masked ? ShareStyle::secret() : withAlpha(ShareStyle::text(), 0.9));
    }
    if (more > 0) {
        const QFont font = sans(11.5, QFont::Medium);
        // The gap separates the count from a row above it, so it is left out when no row was
        // shown.
        if (shown > 0)
            at += 7;
        c.text(cx, at, font, ShareStyle::faint(),
               c.tr(L10nText::of("+{1} more", more), L10nText::of("ещё {1}", more)));
        at += c.height(font);
    }
    at += 18;
    panel(c, slot, QRectF(x, y, w, at - y), 16);
    return at - y;
}

// Puts the panels side by side, or gives a single one the full width. At least one list must have
// rows, which lay() checks first, because the width is divided by the number of lists.
double headerLists(Canvas& c, const ShareModel& m, double x, double y, double w)
{
    struct List {
        QString title;
        const std::vector<ShareHeader>* rows;
        qsizetype more;
    };
    std::vector<List> lists;
    if (!m.requestHeaders.empty())
        lists.push_back({c.tr("Request headers", "Заголовки запроса"), &m.requestHeaders, m.moreRequestHeaders});
    if (!m.responseHeaders.empty())
        lists.push_back({c.tr("Response headers", "Заголовки ответа"), &m.responseHeaders, m.moreResponseHeaders});
    // With a width of 800 two panels get (800 - 16) / 2 = 392 each, the second starting 408 from
    // the left.
    const double pw = (w - 16 * double(lists.size() - 1)) / double(lists.size());
    double h = 0;
    for (size_t i = 0; i < lists.size(); ++i)
        h = std::max(h, headerPanel(c, x + double(i) * (pw + 16), y, pw, lists[i].title, *lists[i].rows, lists[i].more));
    return h;
}

double bodyPanel(Canvas& c, double x, double y, double w, const QString& title, const ShareCode& code,
                 const QString& meta)
{
    const size_t slot = c.reserve();
    const double cx = x + 18, cw = w - 36;
    double at = y + 18;
    at += titleRow(c, cx, at, cw, title, meta) + 12;

    const qsizetype n = code.lines.size();
    int digits = 1;
    // Counts the digits of the largest line number: 128 goes to 12 and then 1, giving 3 digits and
    // a gutter of 28.
    for (qsizetype v = n; v >= 10; v /= 10)
        ++digits;
    // Room for two digits at least, so code of up to 99 lines starts at the same place.
    const double gutter = std::max(2, digits) * 8 + 4;
    const QFont lineFont = mono(12.5, QFont::Normal), numberFont = mono(12, QFont::Normal);
    const double rowH = std::max(c.height(lineFont), c.height(numberFont));
    // The 28 is the padding of 14 above and below, with 3 points between rows. Three rows of 16
    // give 28 + 48 + 6 = 82; without lines just the padding is left, and the check avoids a
    // negative gap.
    const double blockH = 28 + (n > 0 ? double(n) * rowH + double(n - 1) * 3 : 0);
    const QRectF block(cx, at, cw, blockH);
    c.add([=](QPainter& p) {
        Paint::fillTall(p, Shapes::continuousRect(block, 12), block, 12, {{0, black(0.32)}, {1, black(0.32)}});
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        hairline(p, block, 12, white(0.07));
        p.restore();
    });
    // The code starts after the padding, the gutter and another 14. Its width ends at the padding
    // on the right, where drawPieces() shortens longer lines.
    const double lx = cx + 14 + gutter + 14, lw = cx + cw - 14 - lx;
    const double lineAscent = c.metrics(lineFont).ascent();
    const QColor numberColor = withAlpha(ShareStyle::faint(), 0.8);
    double ly = at + 14;
    for (qsizetype i = 0; i < n; ++i) {
        const QString number = QString::number(i + 1);
        // Numbers are aligned to the gutter's right edge, so their units stand under each other.
        c.text(cx + 14 + gutter - c.width(numberFont, number), ly + (rowH - c.height(numberFont)) / 2, numberFont,
               numberColor, number);
        std::vector<Piece> pieces;
        for (ShareRun& run : ShareStyle::highlight(code.lines[i], code.json))
            pieces.push_back({std::move(run.text), mono(12.5, run.weight), run.color});
        // The ascent of the normal weight serves the whole line, whatever weights the highlighted
        // runs have.
        drawPieces(c, lx, ly + (rowH - c.height(lineFont)) / 2, lw, std::move(pieces), lineAscent);
        ly += rowH + 3;
    }
    at += blockH;
    if (code.hidden > 0) {
        const QFont font = sans(11.5, QFont::Medium);
        at += 12;
        c.text(cx, at, font, ShareStyle::faint(),
               c.tr(L10nText::of("\u2026 {1} more lines", code.hidden), L10nText::of("\u2026 ещё строк: {1}", code.hidden)));
        at += c.height(font);
    }
    at += 18;
    panel(c, slot, QRectF(x, y, w, at - y), 16);
    return at - y;
}

double footer(Canvas& c, const ShareModel& m, double x, double y, double w)
{
    const QFont font = sans(11.5, QFont::Medium), bold = sans(11.5, QFont::DemiBold);
    const double icon = 11.5 * 1.15;
    const double h = std::max(icon, c.height(font));
    const double tx = x + 4, tw = w - 8;
    if (m.masked) {
        c.symbol(QRectF(tx, y + (h - icon) / 2, icon, icon), Symbols::name("lock.shield.fill"), c.look.iconAccent);
        c.text(tx + icon + 6, y + (h - c.height(font)) / 2, font, ShareStyle::secondary(),
               c.tr("Tokens and cookies hidden", "Токены и cookie скрыты"));
    }
    const QString captured = c.tr("Captured with", "Снято в");
    const QString name = QStringLiteral("MirelTo");
    const QString site = QStringLiteral("\u00B7 ") + QString::fromLatin1(webAddress);
    // This group is laid out from the right edge leftwards: the address, then the name, then the
    // words before it, each moved left by its width and a gap of 5.
    double at = tx + tw - c.width(font, site);
    const double ty = y + (h - c.height(font)) / 2;
    c.text(at, ty, font, ShareStyle::faint(), site);
    at -= 5 + c.width(bold, name);
    c.text(at, ty, bold, withAlpha(ShareStyle::text(), 0.85), name);
    at -= 5 + c.width(font, captured);
    c.text(at, ty, font, ShareStyle::faint(), captured);
    return h;
}

const QGradientStops& baseStops()
{
    static const QGradientStops stops {{0, QColor(7, 10, 16)}, {0.5, QColor(10, 15, 25)}, {1, QColor(6, 8, 13)}};
    return stops;
}

// The glows and the grid over the base.
void backdrop(QPainter& p, double w, double h, const QColor& accent)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Opacity falls evenly from the centre to nothing at half of `size`, so the square it fills
    // shows no edge.
    auto glow = [&](const QColor& color, double size, double opacity, QPointF centre) {
        QRadialGradient g(centre, size / 2);
        g.setColorAt(0, withAlpha(color, opacity));
        g.setColorAt(1, withAlpha(color, 0));
        // Only the glow's own square is painted.
        p.fillRect(QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size).intersected(QRectF(0, 0, w, h)), g);
    };
    glow(accent, 820, 0.4, QPointF(0.06 * w, 0));
    // Sits at a fifth of the height but no lower than 260, which it reaches at a height of 1300,
    // so on tall cards it stays near the top.
    glow(QColor(74, 43, 176), 900, 0.3, QPointF(w, std::min(260.0, 0.2 * h)));
    // Centred 120 below the bottom edge, so less than half of it shows.
    glow(QColor(11, 93, 158), 900, 0.34, QPointF(0.5 * w, h + 120));
    // The grid fades out radially from near the top. Each cell's side is
    // one solid piece in the colour at its middle (the fade changes by less
    // than a level along one); crossings take both lines, as a stroked grid
    // paints them.
    constexpr double spacing = 40;
    const QPointF centre(0.5 * w, 0.25 * h);
    const double reach = 0.6 * std::max(w, h);
    auto fade = [&](double x, double y) {
        // Strongest at the centre with alpha 0.035 and zero from `reach` outwards; the maximum
        // with 0 keeps distant cells from a negative alpha.
        return white(0.035 * std::max(0.0, 1 - std::hypot(x - centre.x(), y - centre.y()) / reach));
    };
    // Lines a pixel or two wide down a tall card are blended by hand, row
    // band by row band: the painter would take each line down every row.
    p.setRenderHint(QPainter::Antialiasing, false);
    const double dpr = p.device()->devicePixelRatioF();
    // Rounds the edges and takes the size from their difference. Neighbouring pieces share an edge
    // and so round it alike, leaving neither gap nor overlap. At a ratio of 1.5 a line from 40 to
    // 41 covers pixels 60 to 62.
    auto pixels = [dpr](double x, double y, double right, double bottom) {
        const int left = int(std::lround(x * dpr)), top = int(std::lround(y * dpr));
        return QRect(left, top, int(std::lround(right * dpr)) - left, int(std::lround(bottom * dpr)) - top);
    };
    std::vector<Paint::Strip> lines;
    for (double y = 0; y <= h; y += spacing)
        for (double x = 0; x < w; x += spacing) {
            // The last piece of a line is shortened to the card's edge, and its colour is taken at
            // the middle of what remains.
            const double end = std::min(w, x + spacing);
            lines.push_back({pixels(x, y, end, y + 1), Paint::premultiplied(fade((x + end) / 2, y + 0.5)), {}});
        }
    for (double x = 0; x <= w; x += spacing)
        for (double y = 0; y < h; y += spacing) {
            const double end = std::min(h, y + spacing);
            lines.push_back({pixels(x, y, x + 1, end), Paint::premultiplied(fade(x + 0.5, (y + end) / 2)), {}});
        }
    Paint::blendStrips(p, lines);
}

struct Laid {
    // On the heap, so the reference lay() works with refers to the same canvas that is handed back
    // with the result. The canvas in turn refers to the caller's look.
    std::unique_ptr<Canvas> canvas;
    QSizeF size;
};

Laid lay(const ShareModel& m, const ShareLook& look)
{
    Laid out{std::make_unique<Canvas>(look), {}};
    Canvas& c = *out.canvas;
    const double w = ShareStyle::width - 2 * kPad;
    // Reserved first so that the backdrop lies under everything else, and filled last because the
    // glows and grid depend on the final height.
    const size_t back = c.reserve();
    double y = kPad;
    y += header(c, m, kPad, y, w) + kSection;
    y += hero(c, m, kPad, y, w) + kSection;
    // Guards the division in headerLists() and also avoids an empty gap between the blocks.
    if (!m.requestHeaders.empty() || !m.responseHeaders.empty())
        y += headerLists(c, m, kPad, y, w) + kSection;
    if (m.requestBody)
        y += bodyPanel(c, kPad, y, w, c.tr("Request body", "Тело запроса"), *m.requestBody, m.requestType) + kSection;
    if (m.responseBody) {
        QStringList meta;
        if (!m.typeLabel.isEmpty())
            meta << m.typeLabel;
        if (!m.size.isEmpty())
            meta << m.size;
        y += bodyPanel(c, kPad, y, w, c.tr("Response", "Ответ"), *m.responseBody, meta.join(QStringLiteral(" · "))) +
             kSection;
    }
    y += footer(c, m, kPad, y, w) + kPad;
    // Rounded up to a whole point, so the margin below the footer is not cut by a fraction.
    const double height = std::ceil(y);
    out.size = QSizeF(ShareStyle::width, height);
    const QColor accent = look.accent;
    c.ops[back] = [w = ShareStyle::width, height, accent](QPainter& p) { backdrop(p, w, height, accent); };
    return out;
}

} // namespace

// Runs the full layout without making an image. As render() uses the same layout, the size agrees
// with the picture for the same model and look, apart from the scale.
QSizeF measure(const ShareModel& model, const ShareLook& look)
{
    return lay(model, look).size;
}

QImage render(const ShareModel& model, const ShareLook& look)
{
    const Laid laid = lay(model, look);
    const QSize pixels(int(std::lround(laid.size.width() * scale)), int(std::lround(laid.size.height() * scale)));
    QImage image(pixels, QImage::Format_RGB32);
    // An image that could not be allocated, such as one too large, is returned as a null image;
    // the caller has to check for that.
    if (image.isNull())
        return {};
    // A new QImage has undefined pixels, so the base gradient goes in before the operations, most
    // of which blend with what lies below.
    Paint::fillRows(image, baseStops());
    // The same values as on the canvas's measuring device. They must be set before the painter is
    // opened, which takes its resolution and scale from the image.
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Op& op : laid.canvas->ops) {
        // Calling an empty std::function throws, so a slot that was reserved but left unfilled is
        // passed over.
        if (op)
            op(p);
    }
    p.end();
    return image;
}

// Splits the address into coloured runs in reading order. It works on views of the argument, but
// the runs own their text, so they may outlive it.
std::vector<ShareRun> urlRuns(const QString& url)
{
    std::vector<ShareRun> runs;
    const qsizetype schemeEnd = url.indexOf(QStringLiteral("://"));
    // Without a scheme the text is not taken apart and becomes one plain run.
    if (schemeEnd < 0) {
        runs.push_back({url, ShareStyle::text(), QFont::Normal});
        return runs;
    }
    runs.push_back({url.left(schemeEnd + 3), ShareStyle::faint(), QFont::Normal});
    QStringView rest = QStringView(url).mid(schemeEnd + 3);
    QStringView fragment;
    // The fragment goes first, because a question mark after the hash belongs to the fragment and
    // must not start a query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        fragment = rest.mid(hash);
        rest = rest.left(hash);
    }
    QStringView query;
    bool hasQuery = false;
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        query = rest.mid(q + 1);
        rest = rest.left(q);
        hasQuery = true;
    }
    // Searched after the query is cut off, so a slash inside a parameter is not taken for the
    // start of the path.
    const qsizetype slash = rest.indexOf(u'/');
    const QStringView host = slash >= 0 ? rest.left(slash) : rest;
    const QStringView path = slash >= 0 ? rest.mid(slash) : QStringView();
    if (!host.isEmpty())
        runs.push_back({host.toString(), ShareStyle::text(), QFont::DemiBold});
    if (!path.isEmpty())
        runs.push_back({path.toString(), withAlpha(ShareStyle::text(), 0.92), QFont::Normal});
    if (hasQuery && !query.isEmpty()) {
        runs.push_back({QStringLiteral("?"), ShareStyle::faint(), QFont::Normal});
        const QString mask = ShareMask::maskText();
        bool first = true;
        // Empty parts are kept by the split: a=1&&b gives a, =, 1, &, &, b, so repeated separators
        // still show.
        for (QStringView pair : query.split(u'&')) {
            if (!first)
                runs.push_back({QStringLiteral("&"), ShareStyle::faint(), QFont::Normal});
            first = false;
            // Splits at the first equals sign, so a=b=c has the name a and the value b=c. A part
            // without one is shown as a name alone.
            const qsizetype eq = pair.indexOf(u'=');
            const QStringView name = eq >= 0 ? pair.left(eq) : pair;
            if (!name.isEmpty())
                runs.push_back({name.toString(), ShareStyle::key(), QFont::Normal});
            if (eq >= 0) {
                runs.push_back({QStringLiteral("="), ShareStyle::faint(), QFont::Normal});
                const QStringView value = pair.mid(eq + 1);
                // A value counts as hidden if the mask text occurs anywhere in it, so a partly
                // masked value gets the secret colour as well.
                if (!value.isEmpty())
                    runs.push_back({value.toString(),
                                    value.contains(mask) ? ShareStyle::secret() : ShareStyle::string(), QFont::Normal});
            }
        }
    }
    if (!fragment.isEmpty())
        runs.push_back({fragment.toString(), ShareStyle::faint(), QFont::Normal});
    return runs;
}

QString dateText(const QDateTime& date, const QLocale& locale)
{
    // An invalid date gives an empty text, which the header draws as nothing.
    if (!date.isValid())
        return {};
    // The locale's long date without its weekday and with a short month,
    // and its long time without the zone.
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,\\s]*"));
    // Works on the pattern, not on the formatted date, so the locale keeps its own order. For
    // example, "dddd, MMMM d, yyyy" becomes "MMM d, yyyy".
    dateFormat.remove(weekday);
    dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    // A pattern like "h:mm:ss AP t" loses its zone and the space before it.
    timeFormat.remove(zone);
    // Converted before the date and time are taken apart, since the local day can differ from the
    // stored one.
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), dateFormat.trimmed()) + QStringLiteral(", ") +
           locale.toString(local.time(), timeFormat.trimmed());
}

} // namespace ShareCard

} // namespace mirelto
