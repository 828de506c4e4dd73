#pragma once

#include "store/CappedList.h"

#include <QAbstractListModel>

#include <deque>
#include <optional>

namespace mirelto {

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
    int rowCount(const QModelIndex& parent = {}) const override;

    // The list's stable serial of a shown row.
    qint64 serialAt(int row) const { return shown_[size_t(row)]; }
    // The shown row of a serial, when it is shown.
    std::optional<int> rowOfSerial(qint64 serial) const;
    // The list position of a shown row.
    qsizetype sourceRow(int row) const { return qsizetype(shown_[size_t(row)] - sourceSerial(0)); }

    // Tests every row again now.
    void refilter();
    // Tests every row again once control returns to the event loop.
    void refilterLater();
    bool refilterPending() const;

Q_SIGNALS:
    // The list took in a batch (whether or not any of it passes the filters).
    void appendedBatch();

protected:
    FeedFilterModel(ListFeed* feed, QObject* parent);

    virtual qsizetype sourceSize() const = 0;
    virtual qint64 sourceSerial(qsizetype row) const = 0;
    // Runs once before the rows of a pass are tested (lower-case a query).
    virtual void prepareFilter() { }
    virtual bool accepts(qsizetype row) const = 0;

private:
    void takeAppended();
    void takeDropped();
    void takeChanged(qsizetype row);

    std::deque<qint64> shown_;
    // The serial after the newest list row already tested.
    qint64 next_ = 0;
    TurnCoalescer* later_;
};

// A filter model over one `CappedList`.
template <typename T>
class CappedListFilter : public FeedFilterModel {
public:
    const CappedList<T>& list() const { return list_; }
    // The entry of a shown row.
    const T& entry(int row) const { return list_[sourceRow(row)]; }

protected:
    CappedListFilter(const CappedList<T>& list, QObject* parent) : FeedFilterModel(list.feed(), parent), list_(list) { }

    qsizetype sourceSize() const override { return list_.size(); }
    qint64 sourceSerial(qsizetype row) const override { return list_.serial(row); }

    const CappedList<T>& list_;
};

} // namespace mirelto
