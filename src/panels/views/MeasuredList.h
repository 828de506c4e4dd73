#pragma once

#include <QListView>

class QAbstractItemDelegate;

namespace mirelto {

// A row delegate whose rows are measured once they come into view rather
// than whenever the list lays out: until then its size hint gives a row the
// height of one line, so rows that are never seen are never shaped.
class LazyRows {
public:
    virtual ~LazyRows() = default;
    // Measures the row unless it is measured already; true when its height
    // differs from what the size hint said before.
    virtual bool measure(const QModelIndex& index) const = 0;
    // For a row measured while it paints: the list lays it out at its
    // height once the paint is over.
    static void relayoutLater(const QAbstractItemDelegate* delegate, const QModelIndex& index);
};

// A list over a `LazyRows` delegate: after each layout the rows in view
// that were not measured yet are, and the list is laid out again when one
// of them is taller or shorter than a line.
class MeasuredList : public QListView {
    Q_OBJECT
public:
    explicit MeasuredList(QWidget* parent = nullptr) : QListView(parent) { }
    // Lays the rows out now rather than at the next turn.
    void layoutNow() { executeDelayedItemsLayout(); }
    void doItemsLayout() override;
    // Measures the rows that fill the view up from the last one, so that
    // scrolling to the bottom shows them whole.
    void measureBottom();
    // For a list that moves once laid out: lays the rows out, when they
    // wait for it, without measuring any, and measures those in view once
    // it has moved.
    void layoutUnmeasured();
    void measureInView();

private:
    bool measuring_ = true;
    // Measures the rows from `first` on, a step at a time, while they lie
    // within `height` pixels of where the first starts; true when a height
    // changed.
    bool measureFrom(int first, int height, int step);
};

} // namespace mirelto
