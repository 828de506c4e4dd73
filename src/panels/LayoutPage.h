#pragma once

#include "panels/LayoutRows.h"
#include "store/Snapshots.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QSet>
#include <QUuid>

#include <optional>
#include <vector>

namespace mirelto {

class AppStore;
class FocusWatch;
class TurnCoalescer;

// The layout tree's visible rows as a list; the page's state decides them.
class LayoutTreeModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, DepthRole, LeafRole };

    explicit LayoutTreeModel(QObject* parent = nullptr);

    // Rows of nodes owned by the page's copy of the snapshot.
    void setRows(std::vector<LayoutRow> rows);
    const std::vector<LayoutRow>& rows() const { return rows_; }
    const LayoutRow& row(int i) const { return rows_[std::size_t(i)]; }
    std::optional<int> rowOfId(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<LayoutRow> rows_;
};

// The layout page's state and its messages to the app: the focused
// device's snapshot, search, expansions, selection and the highlight on
// the device.
class LayoutPage : public QObject {
    Q_OBJECT
public:
    enum class Content { reading, noApp, noTree, panes };
    static constexpr int initialDepth = 6;

    explicit LayoutPage(AppStore& store, QObject* parent = nullptr);
    // "42 views" (in Russian "42 view": there is no singular form).
    static QString countText(qint64 nodes, const QString& lang);
    // Leaving the page takes the highlight off the device.
    ~LayoutPage() override;

    const LayoutSnapshot* snapshot() const { return snapshot_ ? &*snapshot_ : nullptr; }
    Content content() const;
    LayoutTreeModel* tree() const { return tree_; }

    const QString& query() const { return query_; }
    bool hostsOnly() const { return hostsOnly_; }
    const QSet<QString>& open() const { return open_; }
    const std::optional<QString>& selected() const { return selected_; }
    const std::optional<QString>& hover() const { return hover_; }
    // The selected node in this snapshot, if it has it.
    const LayoutNode* selectedNode() const;

    void setQuery(const QString& query);
    void setHostsOnly(bool on);
    void toggle(const QString& id);
    // Selects the node and opens its ancestors; nothing else changes.
    void select(const QString& id);
    void setHover(const std::optional<QString>& id);

    // The page came on screen, or went away.
    void appeared();
    void disappeared();
    // The three panes are shown: the expansions start once per page.
    void panesShown();
    void refresh();

Q_SIGNALS:
    // The snapshot or the state changed: redraw.
    void changed();

private:
    void reload();
    void rebuildRows();
    void queueHighlight();
    void sendHighlight();

    AppStore& store_;
    FocusWatch* focus_;
    TurnCoalescer* highlighter_;
    LayoutTreeModel* tree_;
    std::optional<LayoutSnapshot> snapshot_;
    std::optional<QUuid> device_;
    QString query_;
    bool hostsOnly_ = false;
    QSet<QString> open_;
    std::optional<QString> selected_;
    std::optional<QString> hover_;
    std::optional<QDateTime> openedFor_;
    bool openedOnce_ = false;
    // What the device was last told to highlight (none: nothing sent yet).
    std::optional<std::optional<QString>> sent_;
    bool gone_ = false;
};

} // namespace mirelto
