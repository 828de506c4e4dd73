#pragma once

#include "performance/OverviewStats.h"
#include "performance/OverviewTexts.h"
#include "ui/views/Card.h"

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace mirelto {

class ThemedLabel;

// One figure of the overview: its symbol on a tinted square, title, value
// and a line below.
class OverviewTile : public Card {
    Q_OBJECT
public:
    explicit OverviewTile(QWidget* parent = nullptr);
    void setTile(const OverviewTexts::Tile& tile);
    QString value() const;
    QString subtitle() const;

private:
    QLabel* icon_;
    QString iconName_;
    QColor colour_;
    ThemedLabel* title_;
    ThemedLabel* value_;
    ThemedLabel* subtitle_;
};

// A titled card with a subtitle over its content.
class OverviewPanel : public Card {
    Q_OBJECT
public:
    OverviewPanel(const QString& title, QWidget* content, QWidget* parent = nullptr);
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;

private:
    ThemedLabel* subtitle_;
};

// A row of legend items: a short capsule of the colour, a label and a value.
class ChartLegend : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QColor colour;
        QString label;
        QString value;
        bool operator==(const Item&) const = default;
    };
    explicit ChartLegend(QWidget* parent = nullptr);
    void setItems(std::vector<Item> items);
    const std::vector<Item>& items() const { return items_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Item> items_;
};

// The status classes: one bar of proportional segments and a row per class
// with its count and share.
class StatusDistribution : public QWidget {
    Q_OBJECT
public:
    explicit StatusDistribution(QWidget* parent = nullptr);
    void setStats(const std::vector<std::pair<QString, qint64>>& statuses, qint64 requests);
    // Segment widths for the width given, in class order.
    static std::vector<double> segments(const std::vector<std::pair<QString, qint64>>& statuses, qint64 requests,
                                        double width);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::pair<QString, qint64>> statuses_;
    qint64 requests_ = 0;
};

// The top apps or domains: name, bytes, a bar in proportion to the first,
// requests and share of the listed ones.
class RankList : public QWidget {
    Q_OBJECT
public:
    RankList(const QString& icon, QWidget* parent = nullptr);
    void setRanks(const std::vector<OverviewRank>& ranks);
    const std::vector<OverviewRank>& ranks() const { return ranks_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    std::vector<OverviewRank> ranks_;
};

// The slowest finished requests, each with its full URL as the tooltip.
class SlowestList : public QWidget {
    Q_OBJECT
public:
    explicit SlowestList(QWidget* parent = nullptr);
    void setEntries(const std::vector<NetEntry>& entries);
    // The tooltip of the row at a height, if any.
    QString urlAt(int y) const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Row {
        QString method;
        QString url;
        QString path;
        QString host;
        QString duration;
    };
    std::vector<Row> rows_;
};

} // namespace mirelto
