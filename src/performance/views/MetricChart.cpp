#include "performance/views/MetricChart.h"

#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemedLabel.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QValueAxis>
#include <QVBoxLayout>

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
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
        time_ = new QDateTimeAxis(c);
        value_ = new QValueAxis(c);
        c->addAxis(time_, Qt::AlignBottom);
        c->addAxis(value_, Qt::AlignLeft);
    }

    QDateTimeAxis* time_;
    QValueAxis* value_;
    std::vector<QLineSeries*> lines_;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter p(viewport());
            p.drawPixmap(0, 0, look(false));
        }
        QChartView::paintEvent(event);
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        if (owner_.hover_) {
            const QPointF at = chart()->mapToPosition(
                QPointF(double(owner_.hover_->toMSecsSinceEpoch()), 0), lines_.empty() ? nullptr : lines_.front());
            const QRectF area = chart()->plotArea();
            p.setPen(QPen(alpha(Theme::secondaryText(), 0.5), 1));
            p.drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
        }
        p.drawPixmap(0, 0, look(true));
    }
    // The well and its rim as pictures kept per size and appearance: curved
    // hairlines cost more to draw than the lines of the plot.
    const QPixmap& look(bool rim)
    {
        const QSize size = viewport()->size();
        const qreal dpr = devicePixelRatioF();
        const QString key = QString::number(size.width()) + u'x' + QString::number(size.height()) + u'@'
            + QString::number(dpr) + u'|' + Theme::settings().revision();
        if (key != lookKey_) {
            lookKey_ = key;
            for (int i = 0; i < 2; ++i) {
                QPixmap pm(size * dpr);
                pm.setDevicePixelRatio(dpr);
                pm.fill(Qt::transparent);
                QPainter p(&pm);
                p.setRenderHint(QPainter::Antialiasing);
                const QRectF r(0, 0, size.width(), size.height());
                if (i == 0)
                    GlassPaint::fill(p, r, 6, PerfLook::well());
                else
                    GlassPaint::hairline(p, r, 6, alpha(Theme::fg(), dark() ? 0.08 : 0.1));
                p.end();
                looks_[i] = pm;
            }
        }
        return looks_[rim ? 1 : 0];
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        QChartView::mouseMoveEvent(event);
        if (lines_.empty())
            return;
        const QPointF value = chart()->mapToValue(event->position(), lines_.front());
        if (!std::isfinite(value.x()))
            return owner_.setHover(std::nullopt);
        owner_.setHover(QDateTime::fromMSecsSinceEpoch(qint64(std::clamp(value.x(), -9.2e18, 9.2e18))));
    }
    void leaveEvent(QEvent* event) override
    {
        QChartView::leaveEvent(event);
        owner_.setHover(std::nullopt);
    }

private:
    MetricChart& owner_;
    QString lookKey_;
    QPixmap looks_[2];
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
    QChart* c = plot_->chart();
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        QLineSeries* line = nullptr;
        if (std::size_t(i) < plot_->lines_.size()) {
            line = plot_->lines_[std::size_t(i)];
        } else {
            line = new QLineSeries(c);
            c->addSeries(line);
            line->attachAxis(plot_->time_);
            line->attachAxis(plot_->value_);
            plot_->lines_.push_back(line);
        }
        QList<QPointF> xy;
        xy.reserve(qsizetype(points_.size()));
        for (const MetricPoint& p : points_)
            if (p.series == shown_[i] && std::isfinite(p.value))
                xy.append(QPointF(double(p.date.toMSecsSinceEpoch()), p.value));
        line->replace(xy);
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
    qint64 first = 0;
    qint64 last = 0;
    bool any = false;
    for (const MetricPoint& p : points_) {
        const qint64 ms = p.date.toMSecsSinceEpoch();
        first = any ? std::min(first, ms) : ms;
        last = any ? std::max(last, ms) : ms;
        any = true;
    }
    if (any) {
        if (last == first)
            last = first + 1000;
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(first);
        const QDateTime to = QDateTime::fromMSecsSinceEpoch(last);
        if (plot_->time_->min() != from || plot_->time_->max() != to)
            plot_->time_->setRange(from, to);
    }
    const double top = MetricSeries::top(points_, minTop_);
    const double end = std::isfinite(top) && top > 0 ? top : 1;
    // Setting an axis lays the chart out again: only when it changed.
    if (plot_->value_->max() != end || plot_->value_->min() != 0) {
        plot_->value_->setRange(0, end);
        PerfLook::roundTicks(*plot_->value_);
    }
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
    PerfLook::styleTimeAxis(*plot_->time_, 0.06);
    PerfLook::styleValueAxis(*plot_->value_);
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
