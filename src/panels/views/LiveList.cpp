#include "panels/views/LiveList.h"

#include "panels/FeedFilterModel.h"
#include "panels/views/MeasuredList.h"
#include "ui/FrameClock.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace mirelto {

namespace {

// More rows than a view shows at once: the walk down the view stops here
// whatever the rows' heights.
constexpr int kMaxKept = 256;

bool isInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ContextMenu:
        return true;
    case QEvent::MouseMove:
        // Dragging the scroll bar's handle.
        return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

} // namespace

LiveList::LiveList(QAbstractItemView* view, QAbstractItemModel* model, Keys keys, QObject* parent)
    : QObject(parent), view_(view), model_(model), keys_(std::move(keys)),
      frame_(new FrameUpdate([this] { settle(); }, this))
{
    const auto starts = [this] { changing_ = true; };
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, starts);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, starts);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, starts);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, starts);
    view_->setModel(model);
    // Other rows altogether: what was read is not there to keep.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        anchor_.clear();
        atTop_ = false;
        settle();
    });
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!changing_ && !moving_)
            capture();
    });
    // The user scrolls what was shown: what changed since is settled first.
    for (QObject* part : {static_cast<QObject*>(view_), static_cast<QObject*>(view_->viewport()),
                          static_cast<QObject*>(view_->verticalScrollBar())})
        part->installEventFilter(this);
}

LiveList* LiveList::over(QAbstractItemView* view, FeedFilterModel* model, QObject* parent)
{
    auto* live = new LiveList(view, model,
                              {[model](int row) { return QVariant(model->serialAt(row)); },
                               [model](const QVariant& serial, int) { return model->rowOfSerial(serial.toLongLong()); }},
                              parent);
    connect(model, &FeedFilterModel::fed, live, &LiveList::changed);
    return live;
}

void LiveList::changed()
{
    changing_ = true;
    frame_->request();
}

bool LiveList::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == view_ && type == QEvent::Show) {
        // Paints of the window the list now stands in.
        if (window_ != view_->window()) {
            if (window_)
                window_->removeEventFilter(this);
            window_ = view_->window();
            window_->installEventFilter(this);
        }
        if (changing_)
            settle();
    } else if ((watched == window_ && type == QEvent::UpdateRequest) || isInput(event)) {
        if (catchUp_ && view_->isVisible())
            catchUp_();
        if (changing_)
            settle();
    }
    return QObject::eventFilter(watched, event);
}

void LiveList::settle()
{
    frame_->cancel();
    if (!view_->isVisible()) {
        changing_ = false;
        return;
    }
    moving_ = true;
    // Rows are measured where the list comes to rest, not where the batch
    // left it.
    auto* measured = qobject_cast<MeasuredList*>(view_);
    if (measured)
        measured->layoutUnmeasured();
    changing_ = false;
    if (!following())
        restore();
    if (measured)
        measured->measureInView();
    moving_ = false;
    capture();
}

void LiveList::capture()
{
    if (changing_ || !view_->isVisible())
        return;
    anchor_.clear();
    QScrollBar* bar = view_->verticalScrollBar();
    atTop_ = bar->value() <= bar->minimum();
    if (atTop_ || following())
        return;
    const int bottom = view_->viewport()->height();
    for (int y = 0; y < bottom && int(anchor_.size()) < kMaxKept;) {
        const QModelIndex index = view_->indexAt(QPoint(1, y));
        if (!index.isValid())
            break;
        const QRect rect = view_->visualRect(index);
        anchor_.push_back({keys_.keyAt(index.row()), index.row(), rect.top()});
        y = std::max(y + 1, rect.bottom() + 1);
    }
}

void LiveList::restore()
{
    QScrollBar* bar = view_->verticalScrollBar();
    if (atTop_) {
        bar->setValue(bar->minimum());
        return;
    }
    if (anchor_.empty())
        return;
    for (const Seen& seen : anchor_) {
        if (const std::optional<int> row = keys_.rowOf(seen.key, seen.row)) {
            const QRect rect = view_->visualRect(model_->index(*row, 0));
            bar->setValue(bar->value() + rect.top() - seen.top);
            return;
        }
    }
    // Everything that was in view has gone; the rows before it went first,
    // so the list's first rows are the nearest.
    bar->setValue(bar->minimum());
}

} // namespace mirelto
