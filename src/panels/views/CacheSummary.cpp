/*
 * Draws a bar divided by file kind and a chip with a dot, a title and a detail. The bar stores no
 * geometry: painting, clicks and tool tips all go through segments(), which works from the model's
 * buckets each time, so a hit matches what is painted. Segment i stands for bucket i throughout.
 * The chip leaves clicking to QAbstractButton and only measures and paints itself.
 */
#include "panels/views/CacheSummary.h"

#include "panels/CacheModel.h"
#include "ui/BidiText.h"
#include "ui/ByteSize.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace mirelto {

CacheBar::CacheBar(CacheModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(&model_, &CacheModel::snapshotChanged, this, qOverload<>(&QWidget::update));
}

std::vector<QRectF> CacheBar::segments() const
{
    std::vector<QRectF> out;
    const auto& buckets = model_.buckets();
    // Each bucket gives up 2 pixels for the gap after it. With a width of 210 and 5 buckets, 200
    // remain, and a bucket holding a quarter of the total is 50 wide.
    const double available = width() - 2.0 * double(buckets.size());
    const double total = double(model_.barTotal());
    double x = 0;
    for (const CacheModel::Bucket& b : buckets) {
        // The floor of 2 keeps tiny kinds visible. It must be the first argument: if size and
        // total are both 0 the quotient is not a number, and std::max then returns its first
        // argument.
        const double w = std::max(2.0, double(b.size) / total * available);
        out.emplace_back(x, 0, w, height());
        x += w + 2;
    }
    return out;
}

int CacheBar::segmentAt(QPointF point) const
{
    const std::vector<QRectF> rects = segments();
    for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(point))
            return int(i);
    }
    // Gaps and the space beyond the last segment give -1, which callers must check before indexing
    // the buckets.
    return -1;
}

void CacheBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 5, 5);
    // The clip rounds the ends of the bar, so the segments can be filled as plain rectangles.
    p.setClipPath(clip);
    p.fillRect(rect(), GlassPaint::alpha(Theme::fg(), 0.06));
    const std::vector<QRectF> rects = segments();
    for (size_t i = 0; i < rects.size(); ++i)
        p.fillRect(rects[i], CacheKind::color(model_.buckets()[i].kind));
}

void CacheBar::mousePressEvent(QMouseEvent* event)
{
    const int i = segmentAt(event->position());
    if (i >= 0)
        model_.toggleKind(model_.buckets()[size_t(i)].kind);
}

bool CacheBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = segmentAt(help->pos());
        if (i >= 0) {
            const CacheModel::Bucket& b = model_.buckets()[size_t(i)];
            QToolTip::showText(help->globalPos(), CacheKind::title(b.kind) + QStringLiteral(" · ") + ByteSize::format(b.size),
                               this);
        } else {
            QToolTip::hideText();
        }
        // The tool tip event counts as handled even over a gap, so it does not go on to the
        // parent.
        return true;
    }
    return QWidget::event(event);
}

CacheChip::CacheChip(const QString& title, const QString& detail, const QColor& color, bool active, QWidget* parent)
    : QAbstractButton(parent), detail_(detail), color_(color), active_(active)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
}

QSize CacheChip::sizeHint() const
{
    const QFontMetrics title(Theme::systemFont(12, QFont::DemiBold));
    const QFontMetrics detail(Theme::monoFont(11));
    // From left to right: margin 10, dot 8, gap 6, title, gap 6, detail, margin 10. A title of 50
    // and a detail of 30 give 120. paintEvent() uses the same offsets, so change both together.
    return {10 + 8 + 6 + title.horizontalAdvance(text()) + 6 + detail.horizontalAdvance(detail_) + 10,
            std::max(title.height(), detail.height()) + 10};
}

void CacheChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = GlassPaint::dark();
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(active_ ? GlassPaint::alpha(Theme::accent(), dark ? 0.12 : 0.14) : GlassPaint::alpha(Theme::fg(), 0.04));
    p.setPen(QPen(active_ ? GlassPaint::alpha(Theme::accent(), 0.5) : GlassPaint::alpha(Theme::fg(), dark ? 0.08 : 0.1),
                  1));
    p.drawRoundedRect(r, 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(10, height() / 2.0 - 4, 8, 8));
    // The title starts after the margin, the dot and the gap: 10 + 8 + 6.
    int x = 24;
    const QFont title = Theme::systemFont(12, QFont::DemiBold);
    p.setFont(title);
    p.setPen(Theme::text());
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
               BidiText::shown(text(), p.layoutDirection()));
    x += QFontMetrics(title).horizontalAdvance(text()) + 6;
    p.setFont(Theme::monoFont(11));
    p.setPen(Theme::secondaryText());
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
               BidiText::shown(detail_, p.layoutDirection()));
}

} // namespace mirelto
