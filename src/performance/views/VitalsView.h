#pragma once

#include "store/PushSamples.h"
#include "ui/views/ThemedLabel.h"

#include <QWidget>

#include <optional>
#include <vector>

class QGridLayout;
class QStackedWidget;

namespace mirelto {

class AppStore;
class FocusWatch;
class StatTile;
class StyledButton;
class TurnCoalescer;

// The good / needs-improvement / poor bar of one metric with its marker.
class VitalScale : public QWidget {
    Q_OBJECT
public:
    VitalScale(std::optional<double> value, double good, double poor, QWidget* parent = nullptr);
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> value_;
    double good_;
    double poor_;
};

// A text on a filled capsule.
class RatingBadge : public ThemedLabel {
    Q_OBJECT
public:
    RatingBadge(QWidget* parent = nullptr);
    void setFill(const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};

// One metric: key, rating badge, long name, value, scale and its cause.
class VitalCard : public QWidget {
    Q_OBJECT
public:
    VitalCard(const QString& name, QWidget* parent = nullptr);
    void setMetric(const std::optional<WebVital>& metric);
    ThemedLabel* valueLabel() const { return value_; }
    ThemedLabel* ratingLabel() const { return rating_; }
    ThemedLabel* targetLabel() const { return target_; }
    VitalScale* scale() const { return scale_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitValue();

    QString name_;
    RatingBadge* rating_;
    ThemedLabel* value_;
    QString valueText_;
    VitalScale* scale_ = nullptr;
    QWidget* cause_;
    ThemedLabel* target_;
};

// The web vitals page of the focused web page.
class VitalsView : public QWidget {
    Q_OBJECT
public:
    explicit VitalsView(AppStore& store, QWidget* parent = nullptr);

    bool showsEmptyState() const;
    const std::vector<VitalCard*>& cards() const { return cards_; }
    StyledButton* reloadButton() const { return reload_; }
    ThemedLabel* urlLabel() const { return url_; }
    const std::vector<StatTile*>& tiles() const { return tiles_; }
    void flush();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    void layoutCards();
    void refresh();

    AppStore& store_;
    FocusWatch* focus_;
    TurnCoalescer* redraw_;
    QStackedWidget* stack_;
    ThemedLabel* url_;
    StyledButton* reload_;
    QGridLayout* grid_;
    std::vector<VitalCard*> cards_;
    int columns_ = 0;
    std::vector<StatTile*> tiles_;
};

} // namespace mirelto
