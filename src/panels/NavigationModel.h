#pragma once

#include "panels/FeedFilterModel.h"
#include "store/EventRecords.h"
#include "store/Snapshots.h"

#include <QAbstractListModel>

#include <memory>
#include <optional>
#include <vector>

namespace mirelto {

class AppStore;
class FocusWatch;

// The focused app's route tree as flat rows, always fully open: one row per
// route in depth-first order with its depth. Built without recursion, so a
// tree at the store's depth cap costs what its size costs.
class NavRoutesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DepthRole,
        FocusedRole,
        // The navigator of the first child, or nothing for a leaf.
        PillRole,
        // One bounded line of the params, or nothing when they are null.
        SummaryRole,
    };
    static constexpr qsizetype summaryBytes = 512;

    explicit NavRoutesModel(QObject* parent = nullptr);

    void setSnapshot(const NavSnapshot* snapshot);
    const NavSnapshot* snapshot() const { return snapshot_ ? &*snapshot_ : nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const NavRoute& route(int row) const { return *rows_[size_t(row)].route; }
    int depth(int row) const { return rows_[size_t(row)].depth; }
    // The first route with this id in depth-first order.
    std::optional<int> rowOfId(const QString& id) const;

    // Params as one line of sorted JSON (scalars as fragments), or their
    // preview when the writer cannot write them; empty for null.
    static QString paramsLine(const JSONValue& params, qsizetype stopAfterBytes = 0);

private:
    struct Row {
        const NavRoute* route;
        int depth;
    };
    std::optional<NavSnapshot> snapshot_;
    std::vector<Row> rows_;
    mutable std::vector<std::optional<QString>> summaries_;
};

// The navigation history of the devices in view, newest first.
class NavHistoryModel : public CappedListFilter<NavEvent> {
    Q_OBJECT
public:
    explicit NavHistoryModel(AppStore& store, QObject* parent = nullptr);
    NavHistoryModel(const CappedList<NavEvent>& events, InView inView, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool accepts(qsizetype row) const override;
};

// The navigation page's state: the focused app's snapshot, the selected
// route and the navigate form.
class NavigationModel : public QObject {
    Q_OBJECT
public:
    explicit NavigationModel(AppStore& store, QObject* parent = nullptr);

    const NavSnapshot* snapshot() const { return routes_->snapshot(); }
    bool connected() const;
    NavRoutesModel* routes() const { return routes_; }
    NavHistoryModel* history() const { return history_; }
    FocusWatch* focus() const { return focus_; }

    std::optional<QString> selected() const { return selected_; }
    void select(const QString& id);
    // The selected route, first in depth-first order; none when it is gone.
    const NavRoute* detail() const;

    QString target;
    QString params;
    QString error() const { return error_; }
    bool canGo() const;
    // Sends the form when the params read as JSON; otherwise keeps the
    // message and sends nothing.
    bool go();
    void back();
    void refresh();
    // Fills the form from the detail route; the message stays.
    void useInNavigate();

    // The "Current" path.
    QString pathText() const;

Q_SIGNALS:
    void snapshotChanged();
    void selectionChanged();
    void formChanged();

private:
    void reload();

    AppStore& store_;
    FocusWatch* focus_;
    NavRoutesModel* routes_;
    NavHistoryModel* history_;
    std::optional<QString> selected_;
    QString error_;
};

} // namespace mirelto
