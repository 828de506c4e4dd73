#pragma once

#include <QAbstractListModel>

#include <utility>
#include <vector>

namespace mirelto {

// A list model that swaps its rows for a new list by taking out and putting
// in only the run between the rows both lists begin and end with, so a view
// keeps everything else (scroll place, hover, painted rows).
class ApiListRows : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // The rows that came in: [first, first + count).
    struct Inserted {
        int first = 0;
        int count = 0;
    };

    template <class Row, class Same>
    Inserted replaceRows(std::vector<Row>& rows, std::vector<Row> next, Same same)
    {
        const size_t oldN = rows.size();
        const size_t newN = next.size();
        size_t p = 0;
        while (p < oldN && p < newN && same(rows[p], next[p]))
            ++p;
        size_t s = 0;
        while (s < oldN - p && s < newN - p && same(rows[oldN - 1 - s], next[newN - 1 - s]))
            ++s;
        const size_t oldMid = oldN - p - s;
        const size_t newMid = newN - p - s;
        if (oldMid > 0) {
            beginRemoveRows({}, int(p), int(p + oldMid - 1));
            rows.erase(rows.begin() + qsizetype(p), rows.begin() + qsizetype(p + oldMid));
            endRemoveRows();
        }
        if (newMid > 0) {
            beginInsertRows({}, int(p), int(p + newMid - 1));
            rows.insert(rows.begin() + qsizetype(p), next.begin() + qsizetype(p), next.begin() + qsizetype(p + newMid));
            endInsertRows();
        }
        // The kept rows may point at other places of the store now.
        rows = std::move(next);
        return {int(p), int(newMid)};
    }
};

} // namespace mirelto
