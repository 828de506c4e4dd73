#pragma once

#include "db/DBGridLogic.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QTableView;

namespace mirelto {

class EmptyState;
class ThemedLabel;

// A result table seen through its display order: the model reads the
// result in place and holds only row indices, so nothing of a cell is
// copied until it is painted.
class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        // The row's index in the result.
        RowRole = Qt::UserRole + 1,
        AbsentRole,
    };

    // The result must outlive the model.
    explicit DBGridModel(const DBResultSet& result, QObject* parent = nullptr);

    const DBResultSet& result() const { return result_; }
    std::optional<qsizetype> sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }
    std::optional<qsizetype> selectedRow() const { return selectedRow_; }
    const std::vector<int>& widths() const { return widths_; }

    // A header click: a new column starts ascending, the same column turns.
    void clickHeader(qsizetype column);
    void select(qsizetype row);
    // The result's row at a display position.
    qsizetype rowAt(int position) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void selectionChanged();

private:
    const DBResultSet& result_;
    DBGridOrder order_;
    const std::vector<qsizetype>* shown_;
    std::vector<int> widths_;
    std::optional<qsizetype> sortColumn_;
    bool ascending_ = true;
    std::optional<qsizetype> selectedRow_;
};

// One result: the table with its pinned header, or a check mark for a
// statement without one, and the footer with counts and the export menu.
class DBGrid : public QWidget {
    Q_OBJECT
public:
    // Where an export goes; the default is the save dialog.
    using Saver = std::function<void(QWidget* parent, const QString& text, const QString& name)>;

    // The result must outlive the grid; the session view makes a new grid
    // for every result it shows.
    explicit DBGrid(const DBResultSet& result, QWidget* parent = nullptr);

    DBGridModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    EmptyState* done() const { return done_; }
    // The footer's texts, in order, of the labels shown.
    QStringList footer() const;
    QMenu* cellMenu(const QModelIndex& index, QWidget* parent);
    QMenu* exportMenu(QWidget* parent);
    void setSaver(Saver saver) { saver_ = std::move(saver); }

private:
    const DBResultSet& result_;
    DBGridModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    EmptyState* done_ = nullptr;
    std::vector<ThemedLabel*> footer_;
    Saver saver_;
};

} // namespace mirelto
