#pragma once

#include "db/DBModels.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirelto {

// What the result grid shows of a result table, apart from its view: the
// comparison and order of rows, column widths, cell texts, the footer and
// the copied forms.
namespace DBGridLogic {

using Cell = DBResultSet::Cell;

// Rows shown at most; the sort comes first, so a sort brings the first of
// all rows into view.
inline constexpr qsizetype shownRows = 5000;
// Widths look at the header and this many rows, each up to this many
// characters, so they cost the same for any result.
inline constexpr qsizetype widthRows = 200;
inline constexpr qsizetype widthChars = 60;
inline constexpr int minWidth = 60;
inline constexpr int maxWidth = 440;
// A cell is painted, and shown in its tooltip, by this many code units at
// most: a cell of megabytes would stall every paint. Copying gives it whole.
inline constexpr qsizetype paintedChars = 4000;

// The cell at a column of a row; absent past the end of a short row.
const Cell& cell(const DBResultSet& result, qsizetype row, qsizetype column);

// The value of a text that strtod in the "C" locale reads whole; a text
// beginning with white space or NUL is not a number.
std::optional<double> number(QStringView text);

// True when a goes before b in ascending order: absent cells first, numbers
// by value, everything else by the locale's collation with digit runs by
// value, case and width ignored, and a case-sensitive tie-break.
bool less(const Cell& a, const Cell& b);

// 7 per character plus 24, within minWidth..maxWidth.
int width(qsizetype characters);
// One width per column, from its name and the first widthRows rows.
std::vector<int> widths(const DBResultSet& result);

// The grid's text of a cell: "NULL" when absent, line feeds as "↵", cut at
// paintedChars.
QString shown(const Cell& cell);
// The tooltip: the stored text (cut at paintedChars), or "NULL".
QString tooltip(const Cell& cell);
// "Copy cell": the stored text whole, or "NULL".
QString copyCell(const Cell& cell);
// "Copy row": the row's own entries, absent ones as "NULL", joined by tabs.
QString copyRow(const DBResultSet& result, qsizetype row);

// Footer texts.
QString rowCount(const DBResultSet& result);
// "first {1} shown", when there are more rows than shown or the driver cut.
std::optional<QString> cutNote(const DBResultSet& result);
// The duration rounded to one decimal, half away from zero, and " ms".
QString duration(double ms);

} // namespace DBGridLogic

// The display order of a result's rows. The keys of a column (parsed
// numbers, collation keys) are made once, and each (column, direction)
// order is kept, so clicking back and forth sorts nothing twice.
class DBGridOrder {
public:
    explicit DBGridOrder(const DBResultSet& result);

    // At most DBGridLogic::shownRows row indices: the stored order without a
    // column, else a stable sort of every row, descending not being the
    // ascending list reversed.
    const std::vector<qsizetype>& order(std::optional<qsizetype> column, bool ascending);

private:
    struct Keys {
        // 0 absent, 1 number, 2 text.
        std::vector<quint8> kind;
        std::vector<double> value;
        // Collation keys, each ended by NUL, one after another; the first
        // eight bytes of each, big-endian, settle most comparisons at once.
        // Empty when the column holds only numbers and absent cells.
        std::string arena;
        std::vector<size_t> offset;
        std::vector<quint64> head;
    };
    const Keys& keys(qsizetype column);
    bool less(const Keys& k, qsizetype a, qsizetype b, qsizetype column) const;

    const DBResultSet& result_;
    std::vector<qsizetype> stored_;
    std::map<qsizetype, std::unique_ptr<Keys>> keys_;
    std::map<std::pair<qsizetype, bool>, std::vector<qsizetype>> orders_;
};

} // namespace mirelto
