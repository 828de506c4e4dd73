#pragma once

#include "network/NetColumns.h"
#include "network/NetFilter.h"
#include "store/CappedList.h"
#include "store/EventRecords.h"

#include <QAbstractListModel>
#include <QHash>
#include <QTimer>
#include <QUuid>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace mirelto {

class AppStore;

// Where one row's waterfall bar lies, as fractions of the time span of the
// shown rows. A pending request whose app's clock runs ahead has a negative
// fraction.
struct WaterfallBar {
    double offset = 0;
    double fraction = 0;
};

// The time span of the shown rows, in seconds since 1970.
struct Waterfall {
    double t0 = 0;
    double t1 = 0;
    // t1 - t0, but at least a millisecond.
    double span = 0.001;
    // The time the span was worked out at; pending requests end there.
    double now = 0;

    friend bool operator==(const Waterfall&, const Waterfall&) = default;
};

// The request table of the network page: the captured requests that pass the
// device scope and the filters, in the chosen order. It follows the list's
// row notices and takes in everything reported during one event-loop turn
// as one change: new rows are tested alone and put at their sorted place, a
// changed row is tested again and moves when its sort key moved, dropped rows
// leave. Only a filter, sort or scope change sorts the whole list again.
// Each row keeps, once per version, the lower-cased texts the text filter
// looks at and its sort keys.
class RequestTableModel : public QAbstractListModel {
    Q_OBJECT
public:
    using ScopeTest = std::function<bool(const QUuid& device)>;
    // Seconds since 1970.
    using Clock = std::function<double()>;

    enum Role { IdRole = Qt::UserRole + 1 };

    RequestTableModel(const CappedList<NetEntry>& list, ScopeTest inScope, QObject* parent = nullptr);
    // Over the store's requests and device scope; follows its scope, its
    // devices and the selected device.
    explicit RequestTableModel(AppStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const NetFilter& filter() const { return filter_; }
    void setFilter(const NetFilter& filter);
    NetColumn sortColumn() const { return column_; }
    bool ascending() const { return ascending_; }
    void setSort(NetColumn column, bool ascending);
    // A header click: another column sorts ascending, the current one turns round.
    void clickColumn(NetColumn column);

    // The request of a shown row; null for a row the list dropped since the
    // last turn (it leaves on the next one).
    const NetEntry* entry(int row) const;
    // The row showing the first request with this id, if it is shown.
    std::optional<int> rowOf(const QString& id) const;
    // The shown requests in their shown order.
    std::vector<NetEntry> visibleEntries() const;
    // Whether the list holds no request at all, in scope or not.
    bool storeEmpty() const { return list_.empty(); }

    // The one-line texts a row draws, made safe to draw: the URL's host and
    // its path (with the query), and the tooltip.
    struct RowTexts {
        QString host;
        QString path;
        QString tooltip;
        QString status;
    };
    RowTexts texts(int row) const;
    bool failed(int row) const;

    const Waterfall& waterfall() const { return waterfall_; }
    WaterfallBar bar(int row) const;
    static WaterfallBar bar(const NetEntry& entry, const Waterfall& span);

    // The row the up (-1) or down (+1) arrow selects: the next one, kept
    // within the rows; without a shown selection the last row for up and
    // the first for down; none without rows.
    std::optional<int> moveTarget(const std::optional<QString>& selection, int step) const;

    // The device scope may have changed; it is looked at on the next turn.
    void scopeMayHaveChanged();
    // Takes in what the list reported so far now instead of on the next turn.
    void flush();
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Texts ordered by code points, as the URL and method columns sort.
    static int compareCodePoints(QStringView a, QStringView b);

Q_SIGNALS:
    // The time span was worked out again; every bar may have moved.
    void waterfallChanged();
    // A turn's changes were taken in (after the model's own signals).
    void rowsUpdated();

private:
    struct RowCache {
        QString urlLower;
        QString methodLower;
        QString statusLower;
        QString operationLower;
        // Normalised (NFC) for sorting.
        QString urlKey;
        QString methodKey;
        qint64 startedMs = 0;
        qint64 statusKey = 0;
        double durationKey = -1;
        qint64 sizeKey = -1;
        double startSec = 0;
        std::optional<double> durationMs;
        bool done = false;
        bool hasOperation = false;
        bool failed = false;
        bool mocked = false;
        bool visible = false;
        mutable std::optional<bool> media;
        mutable std::optional<RowTexts> texts;
    };

    void schedule();
    RowCache& cache(qint64 serial) { return caches_[size_t(serial - cacheBase_)]; }
    const RowCache& cache(qint64 serial) const { return caches_[size_t(serial - cacheBase_)]; }
    const NetEntry* entryOfSerial(qint64 serial) const;
    static RowCache make(const NetEntry& entry);
    bool passes(const RowCache& c, const NetEntry& e, const QString& q) const;
    bool inScope(const QUuid& device) const;
    int compareKeys(const RowCache& a, const RowCache& b) const;
    bool before(qint64 a, qint64 b) const;
    qsizetype positionOf(qint64 serial) const;

    void rebuildCaches();
    // Drops, refreshes and adds caches without touching the order.
    void refreshCaches();
    void rebuildOrder();
    void incremental();
    bool rescope();
    void updateWaterfall();

    const CappedList<NetEntry>& list_;
    ScopeTest inScope_;
    Clock clock_;
    NetFilter filter_;
    NetColumn column_ = NetColumn::started;
    bool ascending_ = true;

    std::deque<RowCache> caches_;
    qint64 cacheBase_ = 0;
    // Serials of rows the list changed since the last turn.
    std::vector<qint64> changed_;
    bool resetPending_ = false;
    bool scopeDirty_ = false;
    mutable QHash<QUuid, bool> scope_;
    // Serials of the shown rows, in shown order.
    std::vector<qint64> order_;
    Waterfall waterfall_;
    QTimer flushTimer_;
};

} // namespace mirelto
