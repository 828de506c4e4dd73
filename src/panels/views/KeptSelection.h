#pragma once

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

class QAbstractItemView;

namespace mirelto {

class FrameUpdate;

// The selection of a list kept by the selected item's id rather than by
// row: only the user changes it; rows that are filtered out or dropped take
// nothing with them, and the item is shown selected again when it comes
// back. `changed` tells a page to show the detail of `row()` (or none).
class KeptSelection : public QObject {
    Q_OBJECT
public:
    using RowOf = std::function<std::optional<int>(const QUuid&)>;

    // `idRole` gives a row's id; `rowOf` finds the shown row of an id.
    KeptSelection(QAbstractItemView* view, int idRole, RowOf rowOf, QObject* parent = nullptr);

    std::optional<QUuid> id() const { return id_; }
    // The row the selection stands on, when the item is shown.
    std::optional<int> row() const { return row_; }
    void select(const QUuid& id);
    // Shows the selection on the rows as they are now.
    void resync();

Q_SIGNALS:
    void changed();

private:
    QAbstractItemView* view_;
    int idRole_;
    RowOf rowOf_;
    std::optional<QUuid> id_;
    std::optional<int> row_;
    bool syncing_ = false;
    FrameUpdate* later_;
};

} // namespace mirelto
