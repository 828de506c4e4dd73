/*
 * Paints a small request table and a JSON line from the current appearance settings. Geometry
 * comes from rowHeight and jsonHeight, which both sizeHint and paintEvent use, so the reserved
 * height and the drawn content agree. Nothing is cached between paints: fonts, colours, density
 * and clock format are read anew each time. A settings change therefore only has to invalidate the
 * size hint and request a repaint.
 */
#include "ui/views/AppearancePreview.h"

#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Pill.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace mirelto {

using namespace GlassPaint;

AppearancePreview::AppearancePreview(QWidget* parent) : AppearancePreview(defaultSample(), parent) {}

AppearancePreview::AppearancePreview(std::vector<Sample> sample, QWidget* parent)
    : QWidget(parent), sample_(std::move(sample))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Preview"));
    connect(&Theme::settings(), &AppearanceSettings::changed, this, [this] {
        // Density and code font alter the row height, so the layout has to ask for the size hint
        // again; a repaint alone would keep the old height.
        updateGeometry();
        update();
    });
}

const std::vector<AppearancePreview::Sample>& AppearancePreview::defaultSample()
{
    static const std::vector<Sample> s{
        {QStringLiteral("GET"), QStringLiteral("/v1/feed?page=2"), 200, 142},
        {QStringLiteral("POST"), QStringLiteral("/v1/auth/refresh"), 200, 88},
        {QStringLiteral("PATCH"), QStringLiteral("/v1/profile"), 422, 231},
        {QStringLiteral("GET"), QStringLiteral("/v1/media/7f3a.jpg"), 304, 12},
        {QStringLiteral("DELETE"), QStringLiteral("/v1/cart/items/42"), 500, 1204},
    };
    return s;
}

double AppearancePreview::rowPadding()
{
    switch (Theme::settings().density()) {
    case Density::compact:
        return 5;
    case Density::regular:
        return 7;
    case Density::comfortable:
        return 10;
    }
    // Reached only by a value outside the enum; it then gets the regular padding.
    return 7;
}

QDateTime AppearancePreview::rowTime(const QDateTime& now, int index, int count)
{
    // The offset is negative for every row, so times run from oldest to newest and end before now:
    // of five rows the first lies 6850 ms back and the last 1370 ms.
    return now.addMSecs(qint64(std::llround((index - count) * 1370.0)));
}

QColor AppearancePreview::rowFill(int index)
{
    // Row 1 stands for a highlighted row and is tinted whatever the stripe setting says. It is
    // tested first because it is odd too; with five rows, that leaves only row 3 to show the
    // stripe.
    if (index == 1)
        return alpha(Theme::accent(), dark() ? 0.12 : 0.14);
    if (index % 2 == 1 && Theme::settings().altRows())
        return alpha(Theme::fg(), 0.03);
    return QColor(0, 0, 0, 0);
}

double AppearancePreview::rowHeight() const
{
    const QFontMetricsF fm(Theme::monoFont(12));
    const double pill = Pill::size(QStringLiteral("GET"), 48).height();
    // The taller of text line and method pill decides, so neither is cut: a line of 16 and a pill
    // of 18 give 32 at regular density.
    return std::max(fm.height(), pill) + 2 * rowPadding();
}

double AppearancePreview::jsonHeight() const
{
    // The 12 points are 6 above and 6 below the line; paintEvent starts the text 6 below the table
    // to match.
    return QFontMetricsF(Theme::monoFont(12)).height() + 12;
}

QRectF AppearancePreview::rowRect(int index) const
{
    const double h = rowHeight();
    // Each row is followed by one point for its separator, so with a height of 32, row 2 starts at
    // 66.
    return QRectF(0, index * (h + 1), width(), h);
}

QSize AppearancePreview::sizeHint() const
{
    const double h = sample_.size() * (rowHeight() + 1) + jsonHeight();
    return {560, int(std::ceil(h))};
}

QSize AppearancePreview::minimumSizeHint() const
{
    return {200, sizeHint().height()};
}

void AppearancePreview::paintEvent(QPaintEvent*)
{
    // Read once per paint, so the row times and the JSON line's time stamp share the same moment.
    const QDateTime now = fixedNow_.isValid() ? fixedNow_ : QDateTime::currentDateTime();
    const bool d = dark();
    const double radius = Theme::settings().radius();
    const ClockFormatter& clock = Pretty::formatter(Theme::settings().showMs());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all(rect());
    const QPainterPath shape = continuousRect(all, radius);
    p.save();
    // The clip keeps row fills and separators inside the rounded corners. It is undone before the
    // border is drawn, which would otherwise lose its outer edge.
    p.setClipPath(shape);
    p.fillRect(all, d ? alpha(Theme::fg(), 0.025) : white(0.35));

    const QFont mono = Theme::monoFont(12);
    const QFontMetricsF fm(mono);
    const int n = int(sample_.size());
    // 120 points, or what the longest time stamp needs in this font.
    const double timeWidth = std::max(120.0, std::ceil(fm.horizontalAdvance(QStringLiteral("00:00:00.000 PM"))));
    for (int i = 0; i < n; ++i) {
        const Sample& s = sample_[i];
        const QRectF row = rowRect(i);
        p.fillRect(row, rowFill(i));
        const QRectF line = row.adjusted(10, rowPadding(), -10, -rowPadding());
        p.setFont(mono);
        double x = line.left();
        p.setPen(Theme::secondaryText());
        p.drawText(QRectF(x, line.top(), timeWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   BidiText::shown(clock.format(rowTime(now, i, n)), p.layoutDirection()));
        x += timeWidth + 10;
        const QSizeF pill = Pill::size(s.method, 48);
        Pill::paint(p, QRectF(x, line.center().y() - pill.height() / 2, pill.width(), pill.height()), s.method,
                    Theme::method(s.method));
        x += pill.width() + 10;
        // Set again because painting the pill may have left another font on the painter.
        p.setFont(mono);
        // The right-hand columns are placed from the right edge and the path gets what remains. At
        // a width of 560 the line ends at 550 and the duration starts at 486; a status 21 wide
        // then starts at 455, so the path must end by 445.
        const double durationX = line.right() - 64;
        const QString status = QString::number(s.status);
        const double statusW = fm.horizontalAdvance(status);
        const double statusX = durationX - 10 - statusW;
        p.setPen(Theme::text());
        // In a narrow widget the remaining width can fall below zero; clamping it hides the path
        // instead of passing on a negative size.
        p.drawText(QRectF(x, line.top(), std::max(0.0, statusX - 10 - x), line.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   BidiText::shown(fm.elidedText(s.path, Qt::ElideRight, std::max(0.0, statusX - 10 - x)),
                                   p.layoutDirection()));
        p.setPen(Theme::status(s.status, false));
        p.drawText(QRectF(statusX, line.top(), statusW + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   BidiText::shown(status, p.layoutDirection()));
        p.setPen(Theme::secondaryText());
        p.drawText(QRectF(durationX, line.top(), 64, line.height()), Qt::AlignRight | Qt::AlignVCenter,
                   BidiText::shown(QString::number(s.durationMs) + QStringLiteral(" ms"), p.layoutDirection()));
        // Fills the one-point gap that rowRect leaves below the row, so it covers no part of
        // either neighbour.
        p.fillRect(QRectF(0, row.bottom(), width(), 1), alpha(Theme::fg(), (d ? 0.10 : 0.12) * 0.4));
    }

    const double top = n * (rowHeight() + 1);
    const QRectF json(10, top + 6, width() - 20, fm.height());
    const QColor plain = Theme::text();
    // One entry per colour change. The pieces are drawn end to end, so blanks and punctuation must
    // be part of the text for the line to read correctly.
    const std::vector<std::pair<QString, QColor>> pieces{
        {clock.format(now) + QStringLiteral("  "), Theme::secondaryText()},
        {QStringLiteral("user"), Theme::jsonKey()},
        {QStringLiteral(": { "), plain},
        {QStringLiteral("id"), Theme::jsonKey()},
        {QStringLiteral(": "), plain},
        {QStringLiteral("42"), Theme::jsonNumber()},
        {QStringLiteral(", "), plain},
        {QStringLiteral("name"), Theme::jsonKey()},
        {QStringLiteral(": "), plain},
        {QStringLiteral("\"Ada\""), Theme::jsonString()},
        {QStringLiteral(", "), plain},
        {QStringLiteral("pro"), Theme::jsonKey()},
        {QStringLiteral(": "), plain},
        {QStringLiteral("true"), Theme::jsonBool()},
        {QStringLiteral(" }"), plain},
    };
    double x = json.left();
    p.setFont(mono);
    for (const auto& [text, color] : pieces) {
        p.setPen(color);
        const double w = fm.horizontalAdvance(text);
        p.drawText(QRectF(x, json.top(), w + 1, json.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   BidiText::shown(text, p.layoutDirection()));
        // Advances by the measured width without the spare point given to the text rectangle;
        // adding it would open gaps between the pieces.
        x += w;
    }
    p.restore();
    hairline(p, all, radius, alpha(Theme::fg(), d ? 0.08 : 0.10));
}

} // namespace mirelto
