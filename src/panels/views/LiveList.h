#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;

namespace mirelto {

class FeedFilterModel;
class FrameUpdate;

// Keeps a list fed by a live model readable while batches arrive. A list
// view forgets where its rows lie at every insertion or removal and lays
// them out again only on a later turn: a paint before that shows no row at
// all, and a flood that changes the model every frame keeps the list empty.
// So the list settles what changed before its window paints, before the user
// scrolls it and at the frame's tick: it lays the rows out and, unless it
// follows its newest row, puts the rows in view back where they were, so
// that rows dropped from the front or added above move nothing the user
// reads. A list scrolled to its top stays at its top.
class LiveList : public QObject {
    Q_OBJECT
public:
    // A row's stable identity, and the row that has it now; `near` is
    // where it stood when it was seen.
    struct Keys {
        std::function<QVariant(int row)> keyAt;
        std::function<std::optional<int>(const QVariant& key, int near)> rowOf;
    };

    // Sets `model` on `view` itself: the list must hear of each change
    // before the view does, to tell the view's own scrolling during a
    // change from the user's.
    LiveList(QAbstractItemView* view, QAbstractItemModel* model, Keys keys, QObject* parent = nullptr);
    // Over a filtered store list: rows are known by their serials, and each
    // change of the store's list is settled by the next frame at the latest.
    static LiveList* over(QAbstractItemView* view, FeedFilterModel* model, QObject* parent);

    // While this holds, the page keeps the newest row in view itself and
    // nothing is held in place.
    void setFollowing(std::function<bool()> following) { following_ = std::move(following); }
    // For a model that takes in its list's changes once per frame: brings it
    // up to date before the window paints and before the user scrolls, so
    // that neither meets rows the list has dropped since.
    void setCatchUp(std::function<void()> catchUp) { catchUp_ = std::move(catchUp); }

    // The model took a batch in: settled before anything shows it.
    void changed();
    // Settles now what changed.
    void settle();
    // Remembers the rows in view as they stand now.
    void capture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore();
    bool following() const { return following_ && following_(); }

    QAbstractItemView* view_;
    QAbstractItemModel* model_;
    Keys keys_;
    std::function<bool()> following_;
    std::function<void()> catchUp_;
    FrameUpdate* frame_;
    // The window whose paints the list settles before.
    QPointer<QWidget> window_;
    // The rows in view, top first, with their tops in the viewport.
    struct Seen {
        QVariant key;
        int row = 0;
        int top = 0;
    };
    std::vector<Seen> anchor_;
    bool atTop_ = true;
    // Changed since the last settling: what the view shows is not yet where
    // the rows are.
    bool changing_ = false;
    // The list moves itself: not the user's scrolling.
    bool moving_ = false;
};

} // namespace mirelto
