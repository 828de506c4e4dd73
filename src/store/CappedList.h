#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mirelto {

// Row-level change notices of one list of the store, so that views and models
// update incrementally instead of rebuilding a table per message. Rows are
// positions in the list as it stands after the change.
class ListFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // Rows first .. first + count - 1 were added at the end.
    void appended(qsizetype first, qsizetype count);
    // The row at this position was replaced by a changed copy.
    void rowChanged(qsizetype row);
    // The oldest `count` rows were removed from the front.
    void dropped(qsizetype count);
    // The list was emptied or replaced as a whole.
    void reset();
    // Any of the above; for readers that only want to know "something changed".
    void changed();
};

// A list of the store that keeps arrival order, newest last, and drops its
// oldest entries once it holds more than its cap. Dropping from the front is
// O(1) per row, and `serial()` gives every row a stable number that survives
// drops, so a model can keep track of rows while the front moves.
template <typename T>
class CappedList {
public:
    using const_iterator = typename std::deque<T>::const_iterator;

    explicit CappedList(qsizetype cap) : cap_(cap), feed_(std::make_unique<ListFeed>()) {}

    qsizetype cap() const { return cap_; }

    // Also keeps the rows' sizes, as `sizeOf` tells them, within `budget`
    // bytes: past it the oldest rows go as with the count cap, though never
    // the newest. Set before the first row.
    void setByteBudget(qint64 budget, std::function<qint64(const T&)> sizeOf)
    {
        byteBudget_ = budget;
        sizeOf_ = std::move(sizeOf);
    }
    qint64 bytes() const { return bytes_; }
    qsizetype size() const { return static_cast<qsizetype>(items_.size()); }
    bool empty() const { return items_.empty(); }
    const T& operator[](qsizetype row) const { return items_[static_cast<size_t>(row)]; }
    const T& at(qsizetype row) const { return items_.at(static_cast<size_t>(row)); }
    const T& front() const { return items_.front(); }
    const T& back() const { return items_.back(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::vector<T> toVector() const { return {items_.begin(), items_.end()}; }

    // The stable number of the row at this position: the count of rows ever
    // dropped from the front plus the position.
    qint64 serial(qsizetype row) const { return dropped_ + row; }
    // The position of the row with this stable number, when it is still held.
    std::optional<qsizetype> rowOfSerial(qint64 serial) const
    {
        const qint64 row = serial - dropped_;
        if (row < 0 || row >= size())
            return std::nullopt;
        return static_cast<qsizetype>(row);
    }

    ListFeed* feed() const { return feed_.get(); }

    // Appends one row; the list returns to its cap at once.
    void append(T value)
    {
        count(value, 1);
        items_.push_back(std::move(value));
        Q_EMIT feed_->appended(size() - 1, 1);
        trimInternal();
        Q_EMIT feed_->changed();
    }

    // Appends a batch as one change and trims once after it.
    void appendAll(std::vector<T> values)
    {
        if (values.empty())
            return;
        const qsizetype first = size();
        for (T& v : values) {
            count(v, 1);
            items_.push_back(std::move(v));
        }
        Q_EMIT feed_->appended(first, size() - first);
        trimInternal();
        Q_EMIT feed_->changed();
    }

    void replace(qsizetype row, T value)
    {
        count(items_[static_cast<size_t>(row)], -1);
        count(value, 1);
        items_[static_cast<size_t>(row)] = std::move(value);
        Q_EMIT feed_->rowChanged(row);
        // A row that grew can push the oldest out of the byte budget.
        trimInternal();
        Q_EMIT feed_->changed();
    }

    void clear()
    {
        if (items_.empty())
            return;
        dropped_ += size();
        items_.clear();
        bytes_ = 0;
        Q_EMIT feed_->reset();
        Q_EMIT feed_->changed();
    }

    // The newest row for which `pred` holds, searched from the back, where a
    // completion almost always finds its entry.
    template <typename P>
    std::optional<qsizetype> findLast(P&& pred) const
    {
        for (qsizetype row = size() - 1; row >= 0; --row) {
            if (pred(items_[static_cast<size_t>(row)]))
                return row;
        }
        return std::nullopt;
    }

private:
    void count(const T& value, int sign)
    {
        if (sizeOf_)
            bytes_ += sign * sizeOf_(value);
    }

    bool trimInternal()
    {
        qsizetype surplus = std::max<qsizetype>(0, size() - cap_);
        if (sizeOf_) {
            qint64 left = bytes_;
            for (qsizetype i = 0; i < surplus; ++i)
                left -= sizeOf_(items_[static_cast<size_t>(i)]);
            while (left > byteBudget_ && surplus < size() - 1)
                left -= sizeOf_(items_[static_cast<size_t>(surplus++)]);
            bytes_ = left;
        }
        if (surplus <= 0)
            return false;
        items_.erase(items_.begin(), items_.begin() + surplus);
        dropped_ += surplus;
        Q_EMIT feed_->dropped(surplus);
        return true;
    }

    std::deque<T> items_;
    qsizetype cap_;
    qint64 dropped_ = 0;
    qint64 byteBudget_ = 0;
    qint64 bytes_ = 0;
    std::function<qint64(const T&)> sizeOf_;
    std::unique_ptr<ListFeed> feed_;
};

} // namespace mirelto
