#pragma once

#include "store/EventRecords.h"
#include "store/JSONValue.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mirelto {

class AppStore;
class TurnCoalescer;

// The table of one app plugin: the rows of every device in view, stably
// ordered by date, under the plugin's columns, narrowed by a text filter on
// each row's "value" text; with the plugin's declaration and the focused
// device's data snapshot. New rows are merged in as they arrive; each row's
// texts are made once, when it arrives.
class PluginModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DateRole,
    };

    // Rows whose search text is longer are searched when asked, not kept.
    static constexpr qsizetype keptSearchBytes = 64 * 1024;
    // What a cell shows of a long text.
    static constexpr qsizetype cellChars = 512;
    // Changes of more rows than this at once reset the table instead.
    static constexpr int resetAbove = 64;

    PluginModel(AppStore& store, const QString& pluginID, QObject* parent = nullptr);
    ~PluginModel() override;

    const QString& pluginID() const { return pluginID_; }
    // The declaration: the focused device's, else the first of the devices in view.
    const std::optional<PluginInfo>& record() const { return record_; }
    // The record's title, or the plugin id.
    QString title() const;
    const QStringList& columns() const { return columns_; }
    int gatheredCount() const { return int(gathered_.size()); }
    // The focused device's data snapshot.
    const std::optional<JSONValue>& snapshot() const { return snapshot_; }

    QString query() const { return query_; }
    void setQuery(const QString& query);

    // The event of a shown row.
    const PluginEvent& event(int row) const;
    std::optional<int> rowOfId(const QUuid& id) const;
    // The same, looked for outward from the row `near`, where rows that
    // moved a little since are found at once.
    std::optional<int> rowOfId(const QUuid& id, int near) const;

    // A row's text for a column: for "value" its full text; for any other
    // column the member of an object row (a string bare, else its
    // preview), empty when there is none.
    static QString text(const JSONValue& row, const QString& column);
    // What a cell shows of that: its first line, at most `cellChars`.
    static QString cellText(const JSONValue& row, const QString& column);
    // The "value" text as searched: lower-cased, with "/" not escaped.
    static QString searchText(const JSONValue& row);
    // The declared columns as they are; else the first four sorted keys of
    // the oldest row when it is an object; else "value" (none without rows).
    static QStringList columnsFor(const std::optional<PluginInfo>& record, const JSONValue* oldest);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void recordChanged();
    void snapshotChanged();
    // The number of gathered rows changed.
    void gatheredChanged();

private:
    struct Row {
        PluginEvent event;
        qint64 seq = 0;
        std::optional<QString> search;
    };
    using RowPtr = std::shared_ptr<Row>;
    struct Mirror {
        std::vector<RowPtr> rows;
        qint64 nextSeq = 0;
    };
    struct Change {
        std::vector<RowPtr> removed;
        std::vector<RowPtr> added;
    };

    static bool before(const Row* a, const Row* b);
    RowPtr makeRow(const PluginEvent& event, Mirror& mirror) const;
    // Brings a device's copy in line with the store's list.
    Change sync(const QUuid& device);
    void takeEvents(const QUuid& device);
    void regather();
    bool passes(const Row& row) const;
    void refreshRecord();
    void refreshSnapshot();
    // True when the columns changed.
    bool refreshColumns();

    AppStore& store_;
    QString pluginID_;
    std::optional<PluginInfo> record_;
    std::optional<JSONValue> snapshot_;
    QStringList columns_;
    QString query_;
    QString lowered_;
    std::map<QUuid, Mirror> mirrors_;
    // Rows of the devices in view in table order, and those passing the filter.
    std::vector<Row*> gathered_;
    std::vector<Row*> shown_;
    TurnCoalescer* regatherLater_;
};

} // namespace mirelto
