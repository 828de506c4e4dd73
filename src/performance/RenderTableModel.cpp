/*
 * Serves render statistics to a Qt view as a flat table that is kept sorted. New data and header
 * clicks both go through PerformanceModel::sort with the same remembered key list, so a chosen
 * order outlives each update. The view learns of changes through the model's signals, which must
 * enclose any change to the rows.
 */
#include "performance/RenderTableModel.h"

#include "localisation/L10n.h"

namespace mirelto {

RenderTableModel::RenderTableModel(QObject* parent) : QAbstractTableModel(parent) { }

void RenderTableModel::setRenders(std::vector<RenderStat> renders)
{
    // Sorting comes before the comparison because the stored rows are already sorted; unsorted
    // input would look changed when it is not, and the view would be told for nothing.
    PerformanceModel::sort(renders, order_);
    if (renders == rows_)
        return;
    // As many rows as before are moved and changed in place rather than
    // reset, so the view keeps its scroll position while the totals grow.
    if (renders.size() == rows_.size()) {
        Q_EMIT layoutAboutToBeChanged();
        rows_ = std::move(renders);
        Q_EMIT layoutChanged();
        return;
    }
    // A different number of rows changes what rowCount returns, which a layout change does not
    // announce, so the view has to start over.
    beginResetModel();
    rows_ = std::move(renders);
    endResetModel();
}

int RenderTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : int(rows_.size());
}

int RenderTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant RenderTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const RenderStat& r = rows_[std::size_t(index.row())];
    if (role == Qt::TextAlignmentRole)
        return index.column() == nameColumn ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case nameColumn:
        return r.name;
    case countColumn:
        return QString::number(r.count);
    case msColumn:
        return QString::asprintf("%.1f", r.ms);
    // The average is worked out on each request from total and count, so it has no stored copy to
    // keep in step.
    case averageColumn:
        return PerformanceModel::averageText(r);
    default:
        return {};
    }
}

QVariant RenderTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case nameColumn:
        return L10n::tr("Component", "Компонент");
    case countColumn:
        return L10n::tr("Renders", "Рендеры");
    case msColumn:
        return L10n::tr("Total, ms", "Всего, мс");
    case averageColumn:
        return L10n::tr("Average, ms", "Среднее, мс");
    default:
        return {};
    }
}

// The average column has no key, so a click on it returns before the order or the rows are
// touched.
void RenderTableModel::sort(int column, Qt::SortOrder order)
{
    RenderOrder::Key key;
    if (column == nameColumn)
        key = RenderOrder::Key::name;
    else if (column == countColumn)
        key = RenderOrder::Key::count;
    else if (column == msColumn)
        key = RenderOrder::Key::ms;
    else
        return;
    // Removing the key before putting it in front keeps it unique, and the older keys stay on as
    // tie breakers. From count descending, a click on name ascending gives name, count; a click on
    // count ascending then gives count, name.
    std::erase_if(order_, [&](const RenderOrder& o) { return o.key == key; });
    order_.insert(order_.begin(), {key, order == Qt::AscendingOrder});
    // Must come before the rows move, so that the view can prepare while the old order still
    // holds.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    PerformanceModel::sort(rows_, order_);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace mirelto
