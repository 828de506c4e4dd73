// The result grid over 50,000 rows x 10 columns (the drivers' cap) and over
// 1,000,000 rows: opening it (widths and the first viewport painted), one
// scroll step, and sorts of a text and of a number column.

#include "db/views/DBGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <map>

using namespace mirelto;

namespace {

// Builds the data once for each row count and keeps it until the process ends, so the benchmarks
// share it and its cost stays outside the timed loops. The returned reference stays valid because
// a std::map does not move its entries when another size is added.
const DBResultSet& result(qsizetype rows)
{
    static std::map<qsizetype, DBResultSet> made;
    auto& r = made[rows];
    if (!r.columns.isEmpty())
        return r;
    for (int c = 0; c < 10; ++c)
        r.columns << QStringLiteral("column_%1").arg(c);
    r.rows.reserve(size_t(rows));
    // A fixed seed gives the same values on each run, so timings can be compared. The unsigned
    // arithmetic wraps at 32 bits by definition.
    quint32 seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (qsizetype i = 0; i < rows; ++i) {
        DBResultSet::Row row;
        row.reserve(10);
        row.push_back(QString::number(next() % 1000000));
        row.push_back(QStringLiteral("user %1 name").arg(next() % 100000));
        row.push_back(QString::number(double(next() % 100000) / 7, 'g', 8));
        // Column 5 is absent in rows 0, 9, 18 and so on, and no number is drawn for those cells.
        for (int c = 3; c < 10; ++c)
            row.push_back(c == 5 && i % 9 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("v%1").arg(next() % 5000)));
        r.rows.push_back(std::move(row));
    }
    return r;
}

void BM_Open(benchmark::State& state)
{
    const DBResultSet& r = result(state.range(0));
    for (auto _ : state) {
        DBGrid grid(r);
        grid.resize(1100, 700);
        grid.show();
        // repaint draws at once, where update would queue the work past the end of the iteration.
        grid.repaint();
        grid.table()->viewport()->repaint();
        benchmark::DoNotOptimize(grid.model()->widths());
    }
}
BENCHMARK(BM_Open)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollStep(benchmark::State& state)
{
    const DBResultSet& r = result(state.range(0));
    DBGrid grid(r);
    grid.resize(1100, 700);
    grid.show();
    // Lets the layout finish first, as the scroll bar's maximum depends on it.
    QApplication::processEvents();
    QScrollBar* bar = grid.table()->verticalScrollBar();
    int at = 0;
    for (auto _ : state) {
        // Advances by 480 and wraps at the end. std::max keeps the divisor above zero when there
        // is nothing to scroll.
        at = (at + 24 * 20) % std::max(1, bar->maximum());
        bar->setValue(at);
        grid.table()->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollStep)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh order each time, so the keys are made and the rows sorted.
void sortColumn(benchmark::State& state, qsizetype column)
{
    const DBResultSet& r = result(state.range(0));
    for (auto _ : state) {
        DBGridOrder order(r);
        benchmark::DoNotOptimize(order.order(column, true).front());
    }
}

void BM_SortText(benchmark::State& state)
{
    sortColumn(state, 1);
}
BENCHMARK(BM_SortText)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortNumber(benchmark::State& state)
{
    // Column 2 holds decimals as text, for example 99999 / 7 as 14285.571.
    sortColumn(state, 2);
}
BENCHMARK(BM_SortNumber)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
