#pragma once

#include <QWidget>

#include <map>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QStackedWidget;
class QTableView;

namespace mirelto {

class AppStore;
class EmptyState;
class FocusWatch;
class MetricChart;
class RenderTableModel;
class StatTile;
class StyledButton;
class ThemedLabel;
class TurnCoalescer;

// The performance page: figure tiles, a two-column grid of metric charts and
// the table of the components that render most often.
class PerformanceView : public QWidget {
    Q_OBJECT
public:
    explicit PerformanceView(AppStore& store, QWidget* parent = nullptr);

    bool showsEmptyState() const;
    EmptyState* emptyState() const { return empty_; }
    const std::vector<StatTile*>& tiles() const { return tiles_; }
    // The charts in grid order, by their number among the ten.
    std::vector<std::pair<int, MetricChart*>> charts() const;
    RenderTableModel* renders() const { return renders_; }
    QTableView* rendersTable() const { return table_; }
    StyledButton* resetButton() const { return reset_; }
    bool showsNoRenders() const;
    ThemedLabel* noteLabel() const { return note_; }
    // Runs a pending redraw now.
    void flush();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();

    AppStore& store_;
    FocusWatch* focus_;
    TurnCoalescer* redraw_;
    QStackedWidget* stack_;
    EmptyState* empty_ = nullptr;
    QString emptyHint_;
    QWidget* content_;
    QHBoxLayout* tileRow_;
    std::vector<StatTile*> tiles_;
    bool tilesWeb_ = false;
    ThemedLabel* note_;
    QGridLayout* grid_;
    std::map<int, MetricChart*> charts_;
    std::vector<int> order_;
    RenderTableModel* renders_;
    bool rendersDirty_ = true;
    QStackedWidget* rendersStack_;
    QTableView* table_;
    StyledButton* reset_;
};

} // namespace mirelto
