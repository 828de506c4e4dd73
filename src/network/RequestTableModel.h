#pragma once

#include "network/NetColumns.h"
#include "network/NetFilter.h"
#include "store/CappedList.h"
#include "store/EventRecords.h"

#include <QAbstractListModel>
#include <QHash>
#include "ui/FrameClock.h"

#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace mirelto {

class AppStore;

// A vector that also gives up its front: dropped rows are skipped and the
// storage is compacted now and then, so that indexing stays one addition.
template <typename T>
class FrontQueue {
public:
    size_t size() const { return items_.size() - head_; }
    bool empty() const { return size() == 0; }
    T& operator[](size_t i) { return items_[head_ + i]; }
    const T& operator[](size_t i) const { return items_[head_ + i]; }
    T& back() { return items_.back(); }
    void push_back(T value) { items_.push_back(std::move(value)); }
    void clear()
    {
        items_.clear();
        head_ = 0;
    }
    void dropFront(size_t count)
    {
        head_ += std::min(count, size());
        if (head_ > 1024 && head_ * 2 > items_.size()) {
            items_.erase(items_.begin(), items_.begin() + qsizetype(head_));
            head_ = 0;
        }
    }
    auto begin() const { return items_.begin() + qsizetype(head_); }
    auto end() const { return items_.end(); }

private:
    std::vector<T> items_;
    size_t head_ = 0;
};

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
    // The list's stable serial of a shown row, and the row of a serial.
    qint64 serialAt(int row) const { return order_[size_t(row)]; }
    std::optional<int> rowOfSerial(qint64 serial) const;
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
    // What the list reported waits for the next frame.
    bool flushPending() const { return flushLater_.pending(); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Texts ordered by code points, as the URL and method columns sort.
    static int compareCodePoints(QStringView a, QStringView b);

Q_SIGNALS:
    // The time span was worked out again; every bar may have moved.
    void waterfallChanged();
    // A turn's changes were taken in (after the model's own signals).
    void rowsUpdated();

private:
    // What a row is sorted and filtered by, kept small so that sorting and
    // scanning the list touch little memory.
    struct Keys {
        qint64 startedMs = 0;
        qint64 statusKey = 0;
        double durationKey = -1;
        qint64 sizeKey = -1;
        double startSec = 0;
        // Start plus duration when there is one.
        double endSec = 0;
        bool timed = false;
        bool done = false;
        bool failed = false;
        bool mocked = false;
        bool hasOperation = false;
    };
    // The texts the filter tests (lower-cased) and the sort compares (NFC),
    // made on first need: a flood sorted by time with no query needs none.
    // While the sort column is a text column every row has them.
    struct Texts {
        mutable bool ready = false;
        mutable QString urlLower;
        mutable QString methodLower;
        mutable QString statusLower;
        mutable QString operationLower;
        mutable QString urlKey;
        mutable QString methodKey;
        // The first code units of the NFC texts in an order that compares as
        // they do, so that most text comparisons end here.
        mutable quint64 urlHint[4] = {0, 0, 0, 0};
        mutable quint64 methodHint = 0;
        mutable std::optional<bool> media;
        mutable std::optional<RowTexts> shown;

        const Texts& of(const NetEntry& entry) const;
    };
    bool textColumn() const { return column_ == NetColumn::url || column_ == NetColumn::method; }
    // What one turn's changes mean for the shown order, by slot.
    enum Mark : char { enters = 1, leaves = 2, touched = 4 };
    struct Shown {
        std::vector<char> marks;
        // The first serial the list still holds.
        qint64 first = 0;
    };

    void schedule();
    size_t slot(qint64 serial) const { return size_t(serial - cacheBase_); }
    bool cached(qint64 serial) const { return serial >= cacheBase_ && serial < cacheBase_ + qint64(keys_.size()); }
    const NetEntry* entryOfSerial(qint64 serial) const;
    static Keys makeKeys(const NetEntry& entry);
    bool passes(const Keys& k, const Texts& t, const NetEntry& e, const QString& q) const;
    bool inScope(const QUuid& device) const;
    int compareKeys(const Keys& ka, const Texts& ta, const Keys& kb, const Texts& tb) const;
    // Ascending by the sort column, then store order.
    bool less(qint64 a, qint64 b) const;
    // In the shown order.
    bool before(qint64 a, qint64 b) const { return ascending_ ? less(a, b) : less(b, a); }

    void rebuildCaches();
    // Takes in the list's changes since the last turn: the caches and the
    // full order always, and what they mean for the shown order when asked.
    void takeIn(Shown* shown);
    void sortAll();
    void rebuildOrder();
    void applyShown(Shown& shown);
    bool rescope();
    void updateWaterfall();

    const CappedList<NetEntry>& list_;
    ScopeTest inScope_;
    Clock clock_;
    NetFilter filter_;
    NetColumn column_ = NetColumn::started;
    bool ascending_ = true;

    // One of each per row the model has taken in, from the serial cacheBase_ on.
    FrontQueue<Keys> keys_;
    FrontQueue<Texts> texts_;
    // Whether each row is shown and where it lies in time, apart from the
    // keys so that building the shown order and the waterfall touch little
    // memory.
    struct Geo {
        double start = 0;
        // Where a finished row ends; a pending one ends now.
        double end = 0;
        bool pending = false;
        bool visible = false;
    };
    static Geo makeGeo(const Keys& keys) { return {keys.startSec, keys.endSec, !keys.timed && !keys.done, false}; }
    FrontQueue<Geo> geo_;
    qint64 cacheBase_ = 0;
    // Serials of rows the list changed since the last turn.
    std::vector<qint64> changed_;
    bool resetPending_ = false;
    bool scopeDirty_ = false;
    mutable QHash<QUuid, bool> scope_;
    mutable std::optional<std::pair<QUuid, bool>> lastScope_;
    // Every row taken in, ascending by the sort column, so that a filter
    // change needs no sort.
    std::vector<qint64> all_;
    // Serials of the shown rows, in shown order.
    std::vector<qint64> order_;
    Waterfall waterfall_;
    // A child of the model, so that tools can tell its turns apart.
    // A flood's changes are taken in once per frame of the window.
    FrameUpdate flushLater_{[this] { flush(); }, this};
};

} // namespace mirelto
