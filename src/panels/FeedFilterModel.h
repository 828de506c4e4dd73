#pragma once

#include "store/CappedList.h"

#include <QAbstractListModel>

#include <deque>
#include <optional>

#include <QUuid>

#include <functional>

namespace mirelto {

class AppStore;
class TurnCoalescer;

// The rows of one live list of the store that pass a page's filters, kept as
// the rows' stable serials. It follows the list's feed row by row: appends
// of any batch size are tested once as they arrive, drops from the front
// remove what they took, and only a reset, a filter change or a change of
// the devices in view tests everything again. A burst of scope changes is
// looked at once per event-loop turn.
class FeedFilterModel : public QAbstractListModel {
    Q_OBJECT
public:
    using InView = std::function<bool(const QUuid&)>;

    int rowCount(const QModelIndex& parent = {}) const override;

    // The list's stable serial of a shown row.
    qint64 serialAt(int row) const { return shown_[size_t(at(row))]; }
    // The shown row of a serial, when it is shown.
    std::optional<int> rowOfSerial(qint64 serial) const;
    // The list position of a shown row.
    qsizetype sourceRow(int row) const { return qsizetype(serialAt(row) - sourceSerial(0)); }
    // Rows stand newest first rather than in the list's order.
    bool newestFirst() const { return newestFirst_; }

    // The text filter: kept as typed, lower-cased once per pass.
    QString query() const { return query_; }
    void setQuery(const QString& query);

    // Tests every row again now.
    void refilter();
    // Tests every row again once control returns to the event loop.
    void refilterLater();
    bool refilterPending() const;

Q_SIGNALS:
    // The list took in a batch (whether or not any of it passes the filters).
    void appendedBatch();
    // A change of the list (appends and the drops they caused, a changed
    // row, a reset) is all taken in: views settle here.
    void fed();

protected:
    // `inView` tests whether a device's rows are shown at all.
    FeedFilterModel(ListFeed* feed, InView inView, QObject* parent);
    // Set once, before the first pass.
    void setNewestFirst(bool newestFirst) { newestFirst_ = newestFirst; }

    // The store's test of the devices in view (`AppStore::matches`).
    static InView inViewOf(const AppStore& store);
    // Tests everything again, once per turn, when the devices in view change.
    void followScope(AppStore& store);

    virtual qsizetype sourceSize() const = 0;
    virtual qint64 sourceSerial(qsizetype row) const = 0;
    // Runs once before the rows of a pass are tested.
    virtual void prepareFilter() { }
    // Runs before a pass over every row (a reset, a filter or scope change).
    virtual void beforeRefilter() { }
    // Runs after the model took in what the list reported (rows appended or
    // dropped), before the batch is announced.
    virtual void afterFeed() { }
    virtual bool accepts(qsizetype row) const = 0;

    bool inView(const QUuid& device) const { return inView_(device); }
    // The query lower-cased for the pass under way.
    const QString& loweredQuery() const { return lowered_; }

private:
    void takeAppended();
    void takeDropped();
    void takeChanged(qsizetype row);
    void startPass();
    // The position in `shown_` of a model row, and back (the same mapping).
    int at(int row) const { return newestFirst_ ? int(shown_.size()) - 1 - row : row; }

    std::deque<qint64> shown_;
    // The serial after the newest list row already tested.
    qint64 next_ = 0;
    TurnCoalescer* later_;
    InView inView_;
    QString query_;
    QString lowered_;
    bool newestFirst_ = false;
};

// A filter model over one `CappedList`.
template <typename T>
class CappedListFilter : public FeedFilterModel {
public:
    const CappedList<T>& list() const { return list_; }
    // The entry of a shown row.
    const T& entry(int row) const { return list_[sourceRow(row)]; }
    // The same, or null for a row the list dropped before the model took the
    // drop in (a reader of rowsAboutToBeRemoved asks for such rows).
    const T* heldEntry(int row) const
    {
        const qsizetype at = sourceRow(row);
        return at >= 0 && at < list_.size() ? &list_[at] : nullptr;
    }
    // The shown row of the entry with this id, newest first.
    std::optional<int> rowOfId(const QUuid& id) const
    {
        for (int row = rowCount() - 1; row >= 0; --row) {
            if (entry(row).id == id)
                return row;
        }
        return std::nullopt;
    }

protected:
    CappedListFilter(const CappedList<T>& list, InView inView, QObject* parent)
        : FeedFilterModel(list.feed(), std::move(inView), parent), list_(list)
    {
    }

    qsizetype sourceSize() const override { return list_.size(); }
    qint64 sourceSerial(qsizetype row) const override { return list_.serial(row); }

    const CappedList<T>& list_;
};

} // namespace mirelto
