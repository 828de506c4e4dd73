#include "performance/views/MetricChart.h"

#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/PiecedPicture.h"
#include "ui/views/ThemeFollow.h"
#include "ui/views/ThemedLabel.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QImage>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

using GlassPaint::alpha;
using GlassPaint::dark;

QColor seriesColour(qsizetype i)
{
    return MetricSeries::colourIndex(i) == 0 ? Theme::accent() : QColor(0xFD, 0xBA, 0x74);
}

// The clock setting's time-of-day pattern in Qt's date-format letters.
QString axisPattern()
{
    QString pattern = Pretty::formatter(false).pattern();
    pattern.replace(QStringLiteral("a"), QStringLiteral("AP"));
    return pattern;
}

} // namespace

namespace PerfLook {

QColor well()
{
    return dark() ? GlassPaint::black(0.25) : GlassPaint::white(0.55);
}

void styleTimeAxis(QDateTimeAxis& axis, double gridOpacity)
{
    axis.setTickCount(4);
    axis.setFormat(axisPattern());
    axis.setLabelsFont(Theme::monoFont(9));
    axis.setLabelsColor(Theme::secondaryText());
    axis.setGridLineColor(alpha(Theme::fg(), gridOpacity));
    axis.setLinePenColor(alpha(Theme::fg(), gridOpacity));
}

void roundTicks(QValueAxis& axis)
{
    // Marks at round values, about four of them.
    const double step = MetricSeries::niceStep(axis.max() - axis.min(), 4);
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(0);
    axis.setTickInterval(step);
    axis.setLabelFormat(step >= 1 ? QStringLiteral("%.0f") : step >= 0.1 ? QStringLiteral("%.1f") : QStringLiteral("%g"));
}

void styleValueAxis(QAbstractAxis& axis)
{
    axis.setLabelsFont(Theme::monoFont(9));
    axis.setLabelsColor(Theme::secondaryText());
    axis.setGridLineColor(alpha(Theme::fg(), 0.06));
    axis.setLinePenColor(alpha(Theme::fg(), 0.06));
}

QVBoxLayout* scrollPage(QStackedWidget& stack, int spacing)
{
    auto* scroll = new QScrollArea(&stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Sideways only in a window too narrow for a row of tiles or charts.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The thin bar of the other scrolling panes; the style's full-height
    // groove would be filled again on every repaint of a live page.
    ThemeFollow::styleSheet(scroll->verticalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(); });
    ThemeFollow::styleSheet(scroll->horizontalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(Qt::Horizontal); });
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(spacing);
    scroll->setWidget(content);
    // The page's backdrop shows through.
    content->setAutoFillBackground(false);
    stack.addWidget(scroll);
    return column;
}

void fitText(ThemedLabel& label, const QString& text, const std::function<QFont(double)>& font, double full,
             double least, int room)
{
    room = std::max(1, room);
    double size = full;
    QFont f = font(size);
    while (QFontMetricsF(f).horizontalAdvance(text) > room && size > full * least) {
        size = std::max(full * least, size - 0.5);
        f = font(size);
    }
    label.setFontRole([f] { return f; });
    label.setText(QFontMetrics(f).elidedText(text, Qt::ElideRight, room));
}

} // namespace PerfLook

namespace detail {

// The plot: the chart on the well tint, clipped at radius 6, with the hover
// rule drawn over it.
class MetricPlot : public QChartView {
public:
    explicit MetricPlot(MetricChart& owner) : QChartView(new QChart), owner_(owner)
    {
        setRenderHint(QPainter::Antialiasing);
        setMouseTracking(true);
        setFixedHeight(160);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(Qt::NoBrush);
        viewport()->setAutoFillBackground(false);
        QChart* c = chart();
        c->legend()->hide();
        c->setBackgroundVisible(false);
        c->setMargins(QMargins(4, 4, 4, 4));
        // The chart lays out and typesets an axis again on every change of
        // its range, and geometry of every line with it, which a sliding
        // window of samples makes on every sample. So the lines lie on a
        // fixed, hidden span from 0 (the first time) to 1 (the last), and the
        // time axis is drawn here.
        span_ = new QValueAxis(c);
        span_->setRange(0, 1);
        span_->setVisible(false);
        value_ = new QValueAxis(c);
        c->addAxis(span_, Qt::AlignBottom);
        c->addAxis(value_, Qt::AlignLeft);
    }

    // The time axis's room below the plot and, for the last label's right
    // half, beside it; its look follows the theme.
    void restyle()
    {
        const QFontMetricsF metrics(Theme::monoFont(9));
        labelHeight_ = std::ceil(metrics.height());
        const qreal half = metrics.horizontalAdvance(Pretty::formatter(false).formatMs(0)) / 2;
        // The chart keeps a strip of its own below the plot; with these
        // margins the plot and labels sit where the chart's own axis put them.
        chart()->setMargins(QMargins(4, 4, 4 + int(std::ceil(half)), int(labelHeight_) + 3));
        // The value axis's lines are drawn with the well, where they are kept.
        value_->setGridLineVisible(false);
        value_->setLineVisible(false);
        lookKey_.clear();
        viewport()->update();
    }
    // The times at both ends of the span.
    void setTimes(qint64 first, qint64 last)
    {
        first_ = first;
        last_ = last;
    }
    double spanOf(qint64 ms) const { return (double(ms) - double(first_)) / (double(last_) - double(first_)); }
    double msOf(double span) const { return double(first_) + span * (double(last_) - double(first_)); }

    QValueAxis* span_;
    QValueAxis* value_;
    std::vector<QLineSeries*> lines_;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter p(viewport());
            look(false).draw(p);
        }
        QChartView::paintEvent(event);
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        if (owner_.hover_ && !lines_.empty()) {
            const QPointF at =
                chart()->mapToPosition(QPointF(spanOf(owner_.hover_->toMSecsSinceEpoch()), 0), lines_.front());
            const QRectF area = chart()->plotArea();
            p.setPen(QPen(alpha(Theme::secondaryText(), 0.5), 1));
            p.drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
        }
        paintTimeLabels(p);
        look(true).draw(p);
    }
    // Four marks over the time range, as the chart's own axis placed them:
    // at both ends and between, each label centred under its mark.
    void paintTimeLabels(QPainter& p)
    {
        if (lines_.empty())
            return;
        const QRectF area = chart()->plotArea();
        const QFont font = Theme::monoFont(9);
        const QFontMetricsF metrics(font);
        p.setFont(font);
        p.setPen(Theme::secondaryText());
        for (int i = 0; i < timeMarks; ++i) {
            const double f = double(i) / (timeMarks - 1);
            const QString text = Pretty::formatter(false).formatMs(qRound64(msOf(f)));
            const qreal w = metrics.horizontalAdvance(text);
            // Centred under its mark, but never cut by the view's edges.
            const qreal x = std::clamp(area.left() + area.width() * f - w / 2, 0.0, std::max(0.0, width() - w));
            const QRectF box(x, area.bottom() + labelGap + labelInset, w, labelHeight_);
            p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, BidiText::shown(text, p.layoutDirection()));
        }
    }
    // The well with the axes' lines, and the rim, as pictures kept per
    // size, appearance, plot geometry and value range: curved hairlines and
    // the chart's own line items cost more to draw than the plotted lines.
    const PiecedPicture& look(bool rim)
    {
        const QSize size = viewport()->size();
        const qreal dpr = devicePixelRatioF();
        const QRectF area = chart()->plotArea();
        QString key = QString::number(size.width()) + u'x' + QString::number(size.height()) + u'@'
            + QString::number(dpr) + u'|' + Theme::settings().revision();
        for (double v : {area.left(), area.top(), area.width(), area.height(), value_->min(), value_->max(),
                         value_->tickInterval()})
            key += u',' + QString::number(v);
        if (key != lookKey_) {
            lookKey_ = key;
            for (int i = 0; i < 2; ++i) {
                QImage pm(size * dpr, QImage::Format_ARGB32_Premultiplied);
                pm.setDevicePixelRatio(dpr);
                pm.fill(Qt::transparent);
                QPainter p(&pm);
                p.setRenderHint(QPainter::Antialiasing);
                const QRectF r(0, 0, size.width(), size.height());
                if (i == 0) {
                    GlassPaint::fill(p, r, 6, PerfLook::well());
                    paintGrid(p, area);
                } else {
                    GlassPaint::hairline(p, r, 6, alpha(Theme::fg(), dark() ? 0.08 : 0.1));
                }
                p.end();
                looks_[i] = PiecedPicture(pm);
            }
        }
        return looks_[rim ? 1 : 0];
    }
    // Grid lines at the time marks and the value axis's round marks, and the
    // two axis lines, in the faint grid colour.
    void paintGrid(QPainter& p, const QRectF& area)
    {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(alpha(Theme::fg(), 0.06), 1));
        for (int i = 0; i < timeMarks; ++i) {
            const qreal x = area.left() + area.width() * double(i) / (timeMarks - 1);
            p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
        const double low = value_->min();
        const double high = value_->max();
        const double step = value_->tickInterval();
        if (high > low && step > 0 && (high - low) / step < 100) {
            for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9; v += step) {
                const qreal y = area.bottom() - area.height() * (v - low) / (high - low);
                p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            }
        }
        p.drawLine(area.bottomLeft(), area.bottomRight());
        p.drawLine(area.topLeft(), area.bottomLeft());
        p.restore();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        QChartView::mouseMoveEvent(event);
        if (lines_.empty())
            return;
        const double ms = msOf(chart()->mapToValue(event->position(), lines_.front()).x());
        if (!std::isfinite(ms))
            return owner_.setHover(std::nullopt);
        owner_.setHover(QDateTime::fromMSecsSinceEpoch(qint64(std::clamp(ms, -9.2e18, 9.2e18))));
    }
    void leaveEvent(QEvent* event) override
    {
        QChartView::leaveEvent(event);
        owner_.setHover(std::nullopt);
    }

private:
    static constexpr int timeMarks = 4;
    // Between the plot's foot and the time labels.
    static constexpr qreal labelGap = 4;
    // The chart's label items kept this margin around their text.
    static constexpr qreal labelInset = 2;
    MetricChart& owner_;
    qint64 first_ = 0;
    qint64 last_ = 1000;
    qreal labelHeight_ = 16;
    QString lookKey_;
    PiecedPicture looks_[2];
};

} // namespace detail

MetricChart::MetricChart(QWidget* parent) : Card(12, parent)
{
    setCachedLook(true);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    titleLabel_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::DemiBold); },
                                  this);
    // Narrow cards cut the title rather than widen the grid.
    titleLabel_->setMinimumWidth(40);
    header->addWidget(titleLabel_);
    legendBox_ = new QWidget(this);
    header->addWidget(legendBox_);
    header->addStretch(1);
    readout_ = new ThemedLabel(QString(), [] { return Theme::accent(); }, [] { return Theme::monoFont(12); }, this);
    header->addWidget(readout_);
    column->addLayout(header);
    body_ = new QStackedWidget(this);
    plot_ = new detail::MetricPlot(*this);
    auto* noData = new ThemedLabel(L10n::tr("No data", "Нет данных"), ThemedLabel::secondary(),
                                   [] { return Theme::systemFont(12); }, body_);
    noData->setAlignment(Qt::AlignCenter);
    noData->setMinimumHeight(140);
    body_->addWidget(plot_);
    body_->addWidget(noData);
    column->addWidget(body_);
    setContent(column);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &MetricChart::restyle);
    rebuild();
}

QChart* MetricChart::chart() const
{
    return plot_->chart();
}

double MetricChart::axisTop() const
{
    return plot_->value_->max();
}

bool MetricChart::showsNoData() const
{
    return body_->currentIndex() == 1;
}

QString MetricChart::readoutText() const
{
    return readout_->text();
}

void MetricChart::setInputs(const QString& title, std::vector<MetricPoint> points, double minTop, const QString& format,
                            const QStringList& series)
{
    titleLabel_->setText(title);
    const bool same = points == points_ && minTop == minTop_ && format == format_ && series == series_;
    title_ = title;
    if (same)
        return;
    points_ = std::move(points);
    minTop_ = minTop;
    format_ = format;
    series_ = series;
    rebuild();
}

void MetricChart::setHover(const std::optional<QDateTime>& hover)
{
    if (hover == hover_)
        return;
    hover_ = hover;
    refreshReadout();
    plot_->viewport()->update();
}

void MetricChart::refreshReadout()
{
    readout_->setText(MetricSeries::readout(points_, shown_, format_, hover_));
}

void MetricChart::rebuild()
{
    ++replacements_;
    const QStringList shown = MetricSeries::displayed(points_, series_);
    const bool newSeries = shown != shown_ || !styled_;
    shown_ = shown;
    if (newSeries)
        rebuildLegend();

    body_->setCurrentIndex(points_.empty() ? 1 : 0);
    std::vector<qint64> ms;
    ms.reserve(points_.size());
    for (const MetricPoint& p : points_)
        ms.push_back(p.date.toMSecsSinceEpoch());
    if (!ms.empty()) {
        const auto [first, last] = std::minmax_element(ms.begin(), ms.end());
        plot_->setTimes(*first, *last == *first ? *first + 1000 : *last);
    }
    const double top = MetricSeries::top(points_, minTop_);
    const double end = std::isfinite(top) && top > 0 ? top : 1;
    // Setting an axis lays the chart out again: only when it changed, and
    // before the lines, which it would place again.
    if (plot_->value_->max() != end || plot_->value_->min() != 0) {
        plot_->value_->setRange(0, end);
        PerfLook::roundTicks(*plot_->value_);
    }
    QChart* c = plot_->chart();
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        QLineSeries* line = nullptr;
        if (std::size_t(i) < plot_->lines_.size()) {
            line = plot_->lines_[std::size_t(i)];
        } else {
            line = new QLineSeries(c);
            c->addSeries(line);
            line->attachAxis(plot_->span_);
            line->attachAxis(plot_->value_);
            plot_->lines_.push_back(line);
        }
        QList<QPointF> xy;
        xy.reserve(qsizetype(points_.size()));
        for (std::size_t k = 0; k < points_.size(); ++k)
            if (points_[k].series == shown_[i] && std::isfinite(points_[k].value))
                xy.append(QPointF(plot_->spanOf(ms[k]), points_[k].value));
        // Points on the line anyway cost a stroke each and change nothing seen.
        line->replace(MetricSeries::withoutCollinear(xy, end * 1e-5));
        if (newSeries) {
            line->setPen(QPen(seriesColour(i), 2));
            line->setName(shown_[i]);
        }
    }
    while (plot_->lines_.size() > std::size_t(shown_.size())) {
        c->removeSeries(plot_->lines_.back());
        delete plot_->lines_.back();
        plot_->lines_.pop_back();
    }
    // The time labels follow the new range.
    plot_->viewport()->update();
    if (!styled_)
        restyle();
    refreshReadout();
}

void MetricChart::rebuildLegend()
{
    delete legendBox_->layout();
    for (QWidget* child : legendBox_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    auto* legend = new QHBoxLayout(legendBox_);
    legend->setContentsMargins(0, 0, 0, 0);
    legend->setSpacing(10);
    // Only for two or more series.
    if (shown_.size() < 2)
        return;
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        auto* swatch = new QWidget(legendBox_);
        swatch->setFixedSize(10, 2);
        swatch->setAutoFillBackground(true);
        QPalette pal = swatch->palette();
        pal.setColor(QPalette::Window, seriesColour(i));
        swatch->setPalette(pal);
        legend->addWidget(swatch);
        legend->addWidget(
            new ThemedLabel(shown_[i], ThemedLabel::secondary(), [] { return Theme::monoFont(10); }, legendBox_));
    }
}

// The axes and lines in the theme's colours and fonts.
void MetricChart::restyle()
{
    styled_ = true;
    PerfLook::styleValueAxis(*plot_->value_);
    plot_->restyle();
    for (std::size_t i = 0; i < plot_->lines_.size(); ++i)
        plot_->lines_[i]->setPen(QPen(seriesColour(qsizetype(i)), 2));
}

StatTile::StatTile(const QString& title, const std::optional<QString>& value, const QString& empty, QWidget* parent)
    : Card(12, parent)
{
    setCachedLook(true);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    title_ = new ThemedLabel(title, ThemedLabel::secondary(), [] { return Theme::systemFont(11, QFont::Medium); }, this);
    title_->setMinimumWidth(20);
    value_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::monoFont(17, QFont::Medium); }, this);
    value_->setTextFormat(Qt::PlainText);
    value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(title_);
    column->addWidget(value_);
    setContent(column);
    column->setContentsMargins(12, 10, 12, 10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setValue(value, empty);
}

void StatTile::setValue(const std::optional<QString>& value, const QString& empty)
{
    shown_ = value;
    empty_ = empty;
    fit();
}

void StatTile::resizeEvent(QResizeEvent* event)
{
    Card::resizeEvent(event);
    fit();
}

// The figure shrinks to 70 % of its size before it is cut.
void StatTile::fit()
{
    const bool has = shown_.has_value();
    const double full = has ? 17 : 11;
    value_->setColorRole(has ? ThemedLabel::primary() : ThemedLabel::secondary());
    PerfLook::fitText(*value_, has ? *shown_ : empty_,
                      [has](double size) { return has ? Theme::monoFont(size, QFont::Medium) : Theme::systemFont(size); },
                      full, 0.7, width() - 24);
}

} // namespace mirelto
