#pragma once

#include "performance/MetricSeries.h"
#include "ui/views/Card.h"

#include <QDateTime>
#include <QFont>

#include <functional>

#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QLineSeries;
class QChart;
class QAbstractAxis;
class QDateTimeAxis;
class QValueAxis;

namespace mirelto {

class ThemedLabel;
namespace detail {
class MetricPlot;
}

// One or two time series as lines on a time axis, with a legend for two, a
// readout of the latest values and a hover readout with a vertical rule.
class MetricChart : public Card {
    Q_OBJECT
public:
    explicit MetricChart(QWidget* parent = nullptr);

    // New inputs; the hover date stays. A chart whose points did not change
    // replaces nothing.
    void setInputs(const QString& title, std::vector<MetricPoint> points, double minTop, const QString& format,
                   const QStringList& series);

    const std::optional<QDateTime>& hover() const { return hover_; }
    void setHover(const std::optional<QDateTime>& hover);
    QString readoutText() const;
    bool showsNoData() const;
    QStringList legend() const { return shown_; }
    double axisTop() const;
    QChart* chart() const;
    int replacements() const { return replacements_; }

private:
    friend class detail::MetricPlot;
    void rebuild();
    void rebuildLegend();
    void restyle();
    void refreshReadout();

    QString title_;
    std::vector<MetricPoint> points_;
    double minTop_ = 0;
    QString format_;
    QStringList series_;
    QStringList shown_;
    std::optional<QDateTime> hover_;
    int replacements_ = 0;
    bool styled_ = false;

    ThemedLabel* titleLabel_;
    QWidget* legendBox_;
    ThemedLabel* readout_;
    QStackedWidget* body_;
    detail::MetricPlot* plot_;
};

// One labelled figure, or a placeholder when the figure is unknown.
class StatTile : public Card {
    Q_OBJECT
public:
    StatTile(const QString& title, const std::optional<QString>& value, const QString& empty, QWidget* parent = nullptr);

    void setValue(const std::optional<QString>& value, const QString& empty);
    ThemedLabel* titleLabel() const { return title_; }
    ThemedLabel* valueLabel() const { return value_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    ThemedLabel* title_;
    ThemedLabel* value_;
    std::optional<QString> shown_;
    QString empty_;
};

// What the performance pages share of their look.
namespace PerfLook {
// The tint behind the plots, the pages and the renders table.
QColor well();
// Sets a one-line text at the largest size from `full` down to `least` × `full`
// that fits `room`, cut at the end when even that does not.
// The charts' time axis: about four marks, each a time of day as the clock
// setting writes it, in the mono font, with faint grid lines.
void styleTimeAxis(QDateTimeAxis& axis, double gridOpacity);
// A value axis's labels and grid lines.
void styleValueAxis(QAbstractAxis& axis);
// Marks of a value axis at round values, about four; again after each range.
void roundTicks(QValueAxis& axis);
// The scrolling body of a page: a column padded 14 with `spacing` between
// rows, over the page's own backdrop, added to `stack`. Returns the column.
QVBoxLayout* scrollPage(QStackedWidget& stack, int spacing);
void fitText(ThemedLabel& label, const QString& text, const std::function<QFont(double)>& font, double full,
             double least, int room);
}

} // namespace mirelto
