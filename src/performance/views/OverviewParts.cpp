/*
 * Holds the building blocks of the overview page: cards made of labels, and lists and legends that
 * paint themselves. The painted widgets share one pattern: a setter returns when nothing changed,
 * otherwise it stores the data, then asks for a new layout and a repaint. sizeHint computes the
 * height from the same line heights that paintEvent steps by, so a change to row spacing must be
 * made in both. Widths come from the layout, and texts that lack room are cut at the end.
 */
#include "performance/views/OverviewParts.h"

#include "localisation/L10n.h"
#include "ui/BidiText.h"
#include "ui/Pretty.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

using GlassPaint::alpha;

QFont caption()
{
    return Theme::systemFont(11);
}

int lineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

// Draws a one-line text in `rect`, cut at the end when it does not fit.
void text(QPainter& p, const QRectF& rect, const QString& s, const QFont& font, const QColor& colour,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    // The font and pen stay set on the painter afterwards, so callers that draw shapes next must
    // set their own pen.
    p.setFont(font);
    p.setPen(colour);
    // The room is truncated to whole pixels, which is why callers that size a box to its text add
    // a spare pixel. A text 33.4 wide in a box of 34.4 gets 34 and stays whole; without the spare
    // it would get 33 and be cut.
    const QString cut = QFontMetrics(font).elidedText(s, Qt::ElideRight, int(std::max(0.0, rect.width())));
    p.drawText(rect, int(align), BidiText::shown(cut, p.layoutDirection()));
}

double advance(const QFont& font, const QString& s)
{
    return QFontMetricsF(font).horizontalAdvance(s);
}

} // namespace

OverviewTile::OverviewTile(QWidget* parent) : Card(12, parent)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    icon_ = new QLabel(this);
    icon_->setFixedSize(24, 24);
    top->addWidget(icon_);
    title_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(12, QFont::Medium); }, this);
    top->addWidget(title_, 1);
    column->addLayout(top);
    value_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(24, QFont::DemiBold); }, this);
    // Plain text keeps a character such as < from being read as markup.
    value_->setTextFormat(Qt::PlainText);
    column->addWidget(value_);
    subtitle_ = new ThemedLabel(QString(), ThemedLabel::secondary(), caption, this);
    subtitle_->setTextFormat(Qt::PlainText);
    // Ignoring the width hint stops a long subtitle from forcing the tile wider.
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(subtitle_);
    setContent(column);
}

void OverviewTile::setTile(const OverviewTexts::Tile& tile)
{
    // The icon is painted again only when its symbol or colour changes; the texts below are set on
    // each call.
    if (tile.icon != iconName_ || tile.colour != colour_) {
        iconName_ = tile.icon;
        colour_ = tile.colour;
        const qreal dpr = devicePixelRatioF();
        // The pixmap has device pixels, 48 by 48 at a ratio of 2, while the drawing below stays in
        // 24 by 24 logical units. A new pixmap has undefined content, so it is made transparent
        // before painting.
        QPixmap square(QSize(24, 24) * dpr);
        square.setDevicePixelRatio(dpr);
        square.fill(Qt::transparent);
        QPainter p(&square);
        p.setRenderHint(QPainter::Antialiasing);
        GlassPaint::fill(p, QRectF(0, 0, 24, 24), 6, alpha(tile.colour, 0.15));
        GlassPaint::symbol(p, QRectF(0, 0, 24, 24), tile.icon, 11, tile.colour);
        // Painting must end before the label takes the pixmap.
        p.end();
        icon_->setPixmap(square);
    }
    title_->setText(tile.title);
    value_->setText(tile.value);
    subtitle_->setText(tile.subtitle);
}

QString OverviewTile::value() const
{
    return value_->text();
}

QString OverviewTile::subtitle() const
{
    return subtitle_->text();
}

OverviewPanel::OverviewPanel(const QString& title, QWidget* content, QWidget* parent) : Card(12, parent)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(new ThemedLabel(title, ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::DemiBold); },
                                      this));
    subtitle_ = new ThemedLabel(QString(), ThemedLabel::secondary(), caption, this);
    column->addWidget(subtitle_);
    column->addSpacing(6);
    // The panel becomes the parent of the widget it is given, and so deletes it along with itself.
    content->setParent(this);
    column->addWidget(content);
    // Spare height goes below the content, so it stays under the subtitle when the panel is
    // stretched.
    column->addStretch(1);
    setContent(column);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void OverviewPanel::setSubtitle(const QString& subtitle)
{
    subtitle_->setText(subtitle);
}

QString OverviewPanel::subtitle() const
{
    return subtitle_->text();
}

ChartLegend::ChartLegend(QWidget* parent) : QWidget(parent)
{
    // A fixed vertical policy makes the height exactly that of sizeHint, so a setter that can
    // change the height has to call updateGeometry.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChartLegend::setItems(std::vector<Item> items)
{
    if (items == items_)
        return;
    items_ = std::move(items);
    updateGeometry();
    update();
}

QSize ChartLegend::sizeHint() const
{
    return {200, lineHeight(Theme::monoFont(10)) + 2};
}

// Items run from left to right in one row: a dash of 10 and a gap of 4, the label, a gap of 4, the
// value, then 12 before the next. A label 40 wide with a value 30 wide puts the next item 100
// further on. Nothing wraps, so items past the right edge are not seen.
void ChartLegend::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont regular = Theme::monoFont(10);
    const QFont bold = Theme::monoFont(10, QFont::DemiBold);
    double x = 0;
    const double mid = height() / 2.0;
    for (const Item& item : items_) {
        p.fillPath(GlassPaint::capsule(QRectF(x, mid - 1, 10, 2)), item.colour);
        x += 14;
        const double labelWidth = advance(regular, item.label);
        text(p, QRectF(x, 0, labelWidth + 1, height()), item.label, regular, Theme::secondaryText());
        x += labelWidth + 4;
        const double valueWidth = advance(bold, item.value);
        text(p, QRectF(x, 0, valueWidth + 1, height()), item.value, bold, Theme::text());
        x += valueWidth + 12;
    }
}

StatusDistribution::StatusDistribution(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatusDistribution::setStats(const std::vector<std::pair<QString, qint64>>& statuses, qint64 requests)
{
    if (statuses == statuses_ && requests == requests_)
        return;
    statuses_ = statuses;
    requests_ = requests;
    updateGeometry();
    update();
}

// Splits the width into one segment per status, in proportion to its count, after setting aside 2
// pixels between neighbours. With a width of 204, 100 requests and counts of 95, 5 and 0 the room
// is 200 and the segments are 190, 10 and 2. The minimum of 2 keeps rare statuses visible but can
// push the sum past the width. Zero requests divide by 1 instead, and counts that add up to less
// than the requests leave the end of the bar open.
std::vector<double> StatusDistribution::segments(const std::vector<std::pair<QString, qint64>>& statuses,
                                                 qint64 requests, double width)
{
    const double k = double(statuses.size());
    const double room = width - std::max(0.0, k - 1) * 2;
    std::vector<double> out;
    for (const auto& [key, count] : statuses)
        out.push_back(std::max(2.0, double(count) * room / std::max(double(requests), 1.0)));
    return out;
}

namespace {

// Label and count use different fonts, so the taller one sets the row. Shared by sizeHint and
// paintEvent to keep them in step.
int statusRowHeight()
{
    return std::max(lineHeight(Theme::monoFont(12, QFont::DemiBold)), lineHeight(Theme::systemFont(13)));
}

} // namespace

QSize StatusDistribution::sizeHint() const
{
    const int rows = int(statuses_.size());
    // The bar takes 10 and each row a gap of 8 plus its height. Three rows of 16 give 82, which is
    // where the last row ends in paintEvent: it starts at 18 + 2 × 24 = 66.
    return {200, 10 + rows * (8 + statusRowHeight())};
}

void StatusDistribution::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    // The clip rounds the bar's ends and cuts off segments that run past the width. It has to be
    // lifted before the rows, which lie below the clipped strip.
    p.save();
    p.setClipPath(GlassPaint::continuousRect(QRectF(0, 0, w, 10), 3));
    double x = 0;
    const std::vector<double> widths = segments(statuses_, requests_, w);
    for (std::size_t i = 0; i < statuses_.size(); ++i) {
        p.fillRect(QRectF(x, 0, widths[i], 10), OverviewTexts::statusColour(statuses_[i].first));
        x += widths[i] + 2;
    }
    p.restore();

    const int rowH = statusRowHeight();
    const QFont label = Theme::systemFont(13);
    const QFont count = Theme::monoFont(12, QFont::DemiBold);
    const QFont share = Theme::monoFont(11);
    double y = 18;
    for (const auto& [key, n] : statuses_) {
        const QRectF row(0, y, w, rowH);
        // Drawing text leaves a pen set, so the outline is turned off again for each row's dot.
        p.setPen(Qt::NoPen);
        p.setBrush(OverviewTexts::statusColour(key));
        p.drawEllipse(QRectF(0, row.center().y() - 4, 8, 8));
        const QString shareText = QString::number(OverviewTexts::percent(double(n), double(requests_))) + u'%';
        const QString countText = QString::number(n);
        const double countWidth = advance(count, countText);
        // Columns are placed from the right: 40 for the share, a gap of 8, the count at its own
        // width, a gap of 16, and the label in what is left. At a width of 300 with a count 20
        // wide, the share starts at 260, the count at 232, and the label runs from 16 to 216.
        text(p, QRectF(w - 40, y, 40, rowH), shareText, share, Theme::secondaryText(), Qt::AlignRight | Qt::AlignVCenter);
        text(p, QRectF(w - 48 - countWidth, y, countWidth + 1, rowH), countText, count, Theme::text());
        text(p, QRectF(16, y, std::max(0.0, w - 64 - countWidth - 16), rowH), OverviewTexts::statusLabel(key), label,
             Theme::text());
        y += rowH + 8;
    }
}

RankList::RankList(const QString& icon, QWidget* parent) : QWidget(parent), icon_(icon)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RankList::setRanks(const std::vector<OverviewRank>& ranks)
{
    if (ranks == ranks_)
        return;
    ranks_ = ranks;
    updateGeometry();
    update();
}

namespace {

// One rank is a name line, a gap of 4 and a detail line. The 10 between ranks is added by the
// callers.
int rankHeight()
{
    return lineHeight(Theme::systemFont(13, QFont::Medium)) + 4 + lineHeight(Theme::monoFont(11));
}

} // namespace

QSize RankList::sizeHint() const
{
    const int n = int(ranks_.size());
    // Gaps lie only between ranks: three of height 34 need 102 + 20 = 122, and an empty list needs
    // no height.
    return {200, std::max(0, n * rankHeight() + std::max(0, n - 1) * 10)};
}

void RankList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double total = 0;
    double top = 0;
    // Two scales are needed: the sum goes to the detail text, and the largest rank sets the length
    // of a full bar.
    for (const OverviewRank& r : ranks_) {
        total += r.bytes;
        top = std::max(top, r.bytes);
    }
    // Both are raised to at least 1, so ranks without bytes do not divide by zero.
    total = std::max(total, 1.0);
    top = std::max(top, 1.0);
    const double w = width();
    const QFont name = Theme::systemFont(13, QFont::Medium);
    const QFont bytes = Theme::monoFont(12, QFont::DemiBold);
    const QFont detail = Theme::monoFont(11);
    const int first = lineHeight(name);
    const int second = lineHeight(detail);
    double y = 0;
    for (const OverviewRank& r : ranks_) {
        GlassPaint::symbol(p, QRectF(0, y, 14, first), icon_, 11, Theme::accent());
        const QString size = Pretty::bytes(OverviewTexts::whole(r.bytes));
        const double sizeWidth = advance(bytes, size);
        text(p, QRectF(w - sizeWidth - 1, y, sizeWidth + 1, first), size, bytes, Theme::text());
        text(p, QRectF(22, y, std::max(0.0, w - sizeWidth - 30), first), r.name, name, Theme::text());
        const double barY = y + first + 4;
        // The detail's box is 110 wide, or as wide as its text needs.
        const QString share = OverviewTexts::rankDetail(r, total);
        // The bar gives way to the detail text. At a width of 300 a detail of 90 gets the 110 box
        // and leaves a track of 182; a wider detail shortens the track in its own row only.
        const double shareWidth = std::max(110.0, std::ceil(advance(detail, share)));
        const double barWidth = std::max(0.0, w - shareWidth - 8);
        const QRectF track(0, barY + second / 2.0 - 2, barWidth, 4);
        p.fillPath(GlassPaint::capsule(track), alpha(Theme::fg(), 0.06));
        // The largest rank fills its track and one with half its bytes fills half. Above zero the
        // fill is at least 4 wide, as wide as it is high, so a tiny share still shows as a dot;
        // zero draws nothing.
        const double filled = std::clamp(barWidth * r.bytes / top, 0.0, barWidth);
        if (filled > 0)
            p.fillPath(GlassPaint::capsule(QRectF(track.left(), track.top(), std::max(filled, 4.0), 4)), Theme::accent());
        text(p, QRectF(w - shareWidth, barY, shareWidth, second), share, detail, Theme::secondaryText(),
             Qt::AlignRight | Qt::AlignVCenter);
        y += first + 4 + second + 10;
    }
}

SlowestList::SlowestList(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Makes one row per entry in the order given, without sorting or limiting. Path, host and duration
// are worked out here once, so painting only draws stored strings.
void SlowestList::setEntries(const std::vector<NetEntry>& entries)
{
    std::vector<Row> rows;
    for (const NetEntry& e : entries)
        rows.push_back({e.method, e.url, OverviewTexts::pathOf(e.url), OverviewTexts::hostOf(e.url), e.durationText()});
    // The sizes are compared first because std::equal reads as many rows from the old list as the
    // new one has.
    const bool same = rows.size() == rows_.size()
        && std::equal(rows.begin(), rows.end(), rows_.begin(), [](const Row& a, const Row& b) {
               // Path and host both derive from the URL, so comparing the URL covers them.
               return a.url == b.url && a.method == b.method && a.duration == b.duration;
           });
    if (same)
        return;
    rows_ = std::move(rows);
    updateGeometry();
    update();
}

namespace {

// Two lines with 5 of padding above and below. The one-pixel rule under a row is not included, so
// sizeHint, urlAt and paintEvent each add it.
int slowRowHeight()
{
    return 5 + lineHeight(Theme::monoFont(12)) + lineHeight(caption()) + 5;
}

} // namespace

QSize SlowestList::sizeHint() const
{
    // An empty list keeps one line of height for the message that paintEvent draws.
    if (rows_.empty())
        return {200, lineHeight(caption())};
    return {200, int(rows_.size()) * (slowRowHeight() + 1)};
}

// Finds the row at a height in the widget, or returns an empty string outside the rows. With a row
// height of 40 each row spans 41 with its rule, so 40 is still the first row and 41 the second.
QString SlowestList::urlAt(int y) const
{
    // Division rounds towards zero, so a small negative height would otherwise land on the first
    // row.
    if (y < 0)
        return {};
    const std::size_t row = std::size_t(y / (slowRowHeight() + 1));
    return row < rows_.size() ? rows_[row].url : QString();
}

bool SlowestList::event(QEvent* event)
{
    // Rows show only path and host, possibly cut, so the tooltip gives the URL. Below the last row
    // it hides a tip left from another row. Other events go on to QWidget.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString url = urlAt(help->pos().y());
        if (url.isEmpty())
            QToolTip::hideText();
        else
            // A URL of a megabyte would make a tooltip no screen holds.
            QToolTip::showText(help->globalPos(), url.left(2000), this);
        return true;
    }
    return QWidget::event(event);
}

void SlowestList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    if (rows_.empty()) {
        text(p, QRectF(0, 0, w, height()), L10n::tr("No finished requests yet", "Пока нет завершённых запросов"),
             caption(), Theme::secondaryText(), Qt::AlignLeft | Qt::AlignTop);
        return;
    }
    const QFont mono = Theme::monoFont(12);
    const int first = lineHeight(mono);
    const int second = lineHeight(caption());
    const int rowH = slowRowHeight();
    // The method's box is 56 wide, or as wide as the longest usual method.
    const double methodWidth = std::max(56.0, std::ceil(advance(mono, QStringLiteral("DELETE"))));
    double y = 0;
    for (const Row& r : rows_) {
        const double top = y + 5;
        // The method column has the same width in each row, so the paths line up. A method too
        // wide for it is cut.
        text(p, QRectF(0, top, methodWidth, first), r.method, mono, Theme::method(r.method));
        // The 22 covers the symbol's 14, a gap of 4 before the duration and 4 to spare.
        const double clockWidth = std::ceil(advance(mono, r.duration)) + 22;
        const QRectF clock(w - clockWidth, top, clockWidth, first);
        GlassPaint::symbol(p, QRectF(clock.left(), top, 14, first), Symbols::name("clock"), 11, Theme::orange());
        text(p, clock.adjusted(18, 0, 0, 0), r.duration, mono, Theme::orange());
        const double pathLeft = methodWidth + 8;
        // Path and host share what remains between the method and the clock. With a width of 400,
        // a method box of 56 and a clock of 72, they run from 64 to 320 and the clock starts at
        // 328.
        const double room = std::max(0.0, w - pathLeft - clockWidth - 8);
        text(p, QRectF(pathLeft, top, room, first), r.path, mono, Theme::text());
        text(p, QRectF(pathLeft, top + first, room, second), r.host, caption(), Theme::secondaryText());
        // The rule goes directly under the row and takes one pixel of its own. urlAt counts on
        // this same step.
        y += rowH;
        p.fillRect(QRectF(0, y, w, 1), alpha(Theme::fg(), 0.4 * (GlassPaint::dark() ? 0.15 : 0.18)));
        y += 1;
    }
}

} // namespace mirelto
