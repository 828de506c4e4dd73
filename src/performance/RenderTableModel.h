#pragma once

#include "performance/PerformanceModel.h"

#include <QAbstractTableModel>

namespace mirelto {

// The renders table: component, renders, total and average milliseconds,
// sorted by a list of comparators that a header click puts a key in front of.
class RenderTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { nameColumn, countColumn, msColumn, averageColumn, columnCount_ };

    explicit RenderTableModel(QObject* parent = nullptr);

    void setRenders(std::vector<RenderStat> renders);
    const std::vector<RenderStat>& renders() const { return rows_; }
    const std::vector<RenderOrder>& order() const { return order_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The average column does not sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<RenderStat> rows_;
    std::vector<RenderOrder> order_ {{RenderOrder::Key::count, false}};
};

} // namespace mirelto
