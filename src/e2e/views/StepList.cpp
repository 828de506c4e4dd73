/*
 * Shows the steps of one test in a scrolling column, creating a row widget only when its place
 * comes near the view or its step is opened. Ids, rows and heights are kept in parallel lists by
 * step position; a null row is not built yet and has an estimated height. Changes to the test are
 * queued and end in a refresh of the rows or a full rebuild, depending on whether the step ids
 * differ. place() positions what exists, and buildVisible() creates what is missing. Results reach
 * the rows separately, without a rebuild.
 */
#include "e2e/views/StepList.h"

#include "e2e/TestCenter.h"
#include "e2e/views/StepRow.h"
#include "store/AppStore.h"
#include "ui/FrameClock.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>

namespace mirelto {

namespace {

// What a row not yet built takes: about one header.
constexpr int estimatedHeight = 34;

// Keeps the order of the steps, so reload() sees a move as a change as well as an addition or
// removal.
QStringList stepIDs(const E2ETest& test)
{
    QStringList out;
    out.reserve(qsizetype(test.steps.size()));
    for (const TestStep& s : test.steps)
        out << s.id;
    return out;
}

} // namespace

StepList::StepList(AppStore* store, TestCenter& center, TestBinding test, QWidget* parent)
    : QScrollArea(parent), store_(store), center_(center), test_(std::move(test))
{
    // The rows are placed by hand: a layout of a thousand placeholders
    // costs more than the rows in view.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    setWidget(content_);
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    stepsFrame_ = new FrameUpdate([this] { showSteps(); }, this);

    connect(&center_, &TestCenter::testsChanged, this, &StepList::scheduleReload);
    connect(&center_, &TestCenter::draftChanged, this, &StepList::scheduleReload);
    connect(&center_, &TestCenter::runStepChanged, this, &StepList::stepChanged);
    connect(&center_, &TestCenter::runsChanged, this, &StepList::runsChanged);
    const E2ETest* t = test_.get();
    rebuild(t ? *t : E2ETest());
}

// The open step is remembered by id and turned into an index on demand, so it stays open when
// steps before it are added, moved or removed.
std::optional<int> StepList::open() const
{
    if (!open_)
        return std::nullopt;
    const auto it = byID_.find(*open_);
    return it == byID_.end() ? std::nullopt : std::optional<int>(*it);
}

void StepList::setOpen(std::optional<int> index)
{
    const std::optional<int> was = open();
    if (index && (*index < 0 || *index >= count()))
        index.reset();
    // Set before build() below, which compares it with the row's id to give a new row its starting
    // state.
    open_ = index ? std::optional<QString>(ids_[*index]) : std::nullopt;
    if (was && was != index)
        if (StepRow* r = row(*was))
            r->setExpanded(false);
    if (index) {
        StepRow* r = build(*index);
        r->setExpanded(true);
        // Placed at once, not queued: scrolling to the row needs its final position and height.
        place();
        ensureWidgetVisible(r, 0, 0);
    } else {
        schedulePlace();
    }
}

StepRow* StepList::row(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return slots_[size_t(index)];
}

int StepList::built() const
{
    return int(std::count_if(slots_.begin(), slots_.end(), [](StepRow* r) { return r != nullptr; }));
}

void StepList::scheduleReload()
{
    // After the change that caused it has returned: a row's own menu may
    // have removed that row.
    if (reloadPending_)
        return;
    reloadPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        if (reloadPending_)
            reload();
    }, Qt::QueuedConnection);
}

// With the same test and the same ids in the same order, the existing row widgets are kept and
// only refreshed. Anything else replaces them all.
void StepList::reload()
{
    reloadPending_ = false;
    const E2ETest* now = test_.get();
    static const E2ETest none;
    const E2ETest& test = now ? *now : none;
    if (test.id == testID_ && stepIDs(test) == ids_) {
        // The same steps: only what they show changes.
        for (StepRow* r : slots_)
            if (r)
                r->refresh();
        return;
    }
    rebuild(test);
}

void StepList::rebuild(const E2ETest& test)
{
    testID_ = test.id;
    ids_ = stepIDs(test);
    for (StepRow* r : slots_)
        delete r;
    slots_.assign(size_t(ids_.size()), nullptr);
    heights_.assign(size_t(ids_.size()), estimatedHeight);
    byID_.clear();
    for (int i = 0; i < ids_.size(); ++i)
        byID_.insert(ids_[i], i);
    if (open_ && !byID_.contains(*open_))
        open_.reset();
    // The open row is built even when it is out of view.
    if (const std::optional<int> o = open())
        build(*o);
    place();
    buildVisible();
}

int StepList::measure(StepRow* row) const
{
    const int w = viewport()->width();
    return row->hasHeightForWidth() ? row->heightForWidth(w) : row->sizeHint().height();
}

// Returns the row if it exists, otherwise creates it and replaces the estimated height with a
// measured one. The callback holds the step's id, not its index, and does nothing once that id is
// gone.
StepRow* StepList::build(int index)
{
    if (StepRow* r = row(index))
        return r;
    const QString id = ids_[index];
    auto* r = new StepRow(store_, &center_, test_, index, resultFor(id), open_ == id, [this, id](bool on) {
        const auto it = byID_.find(id);
        if (it == byID_.end())
            return;
        setOpen(on ? std::optional<int>(*it) : std::nullopt);
    }, content_);
    r->installEventFilter(this);
    slots_[size_t(index)] = r;
    heights_[size_t(index)] = measure(r);
    r->show();
    schedulePlace();
    return r;
}

void StepList::schedulePlace()
{
    if (placePending_)
        return;
    placePending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // place() may have run directly since this was queued; it clears the flag, and the second
        // pass is skipped.
        if (placePending_)
            place();
    }, Qt::QueuedConnection);
}

// Stacks rows from the top with spacing between them but none after the last. Two unbuilt rows
// stand at 0 and 34 + spacing. Unbuilt rows count too, so the content's height, and with it the
// scroll range, covers the whole test.
void StepList::place()
{
    placePending_ = false;
    const int w = viewport()->width();
    int y = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (StepRow* r = slots_[i]) {
            heights_[i] = measure(r);
            if (r->geometry() != QRect(0, y, w, heights_[i]))
                r->setGeometry(0, y, w, heights_[i]);
        }
        y += heights_[i] + (i + 1 < slots_.size() ? spacing : 0);
    }
    if (footer_) {
        if (!slots_.empty())
            y += spacing;
        const int h = footer_->hasHeightForWidth() ? footer_->heightForWidth(w) : footer_->sizeHint().height();
        footer_->setGeometry(0, y, w, h);
        y += h;
    }
    if (content_->size() != QSize(w, y))
        content_->resize(w, y);
}

// Does nothing while hidden; showEvent() calls it again.
void StepList::buildVisible()
{
    if (slots_.empty() || !isVisible())
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // A few rows per turn, the rest on the next ones: a view of small rows
    // fills in over a few turns, none of them long.
    int made = 0;
    bool more = false;
    int y = 0;
    for (size_t i = 0; i < slots_.size() && y <= bottom; ++i) {
        const int h = heights_[i];
        if (y + h >= top && !slots_[i]) {
            if (made == rowsPerTurn) {
                more = true;
                break;
            }
            build(int(i));
            ++made;
        }
        // Reads the height again instead of using h, since build() may just have replaced the
        // estimate.
        y += heights_[i] + spacing;
    }
    if (made > 0)
        place();
    if (more)
        // A timer, not a posted call: posted calls run within the same turn.
        QTimer::singleShot(0, this, [this] { buildVisible(); });
}

void StepList::setFooter(QWidget* footer)
{
    footer_ = footer;
    footer->setParent(content_);
    footer->installEventFilter(this);
    footer->show();
    place();
}

bool StepList::eventFilter(QObject* watched, QEvent* event)
{
    // A row that grows or shrinks (a report, a form) moves those below it.
    if (event->type() == QEvent::LayoutRequest && (watched == footer_ || qobject_cast<StepRow*>(watched)))
        schedulePlace();
    return QScrollArea::eventFilter(watched, event);
}

// Matches by id, because steps may have been moved since the run.
std::optional<StepResult> StepList::resultFor(const QString& stepID) const
{
    const TestRun* run = center_.runOf(testID_);
    if (!run)
        return std::nullopt;
    for (const StepResult& r : run->results)
        if (r.id == stepID)
            return r;
    return std::nullopt;
}

// The index counts the run's results, not the rows; showSteps() goes from one to the other by id.
// Repeated changes of a step before the frame collapse into one.
void StepList::stepChanged(const QString& testID, int index)
{
    if (testID != testID_)
        return;
    changedSteps_.insert(index);
    stepsFrame_->request();
}

void StepList::showSteps()
{
    const QSet<int> changed = std::exchange(changedSteps_, {});
    const TestRun* run = center_.runOf(testID_);
    if (!run)
        return;
    for (const int index : changed) {
        // The run may have been replaced since the index was noted.
        if (index < 0 || size_t(index) >= run->results.size())
            continue;
        const StepResult& result = run->results[size_t(index)];
        const auto it = byID_.find(result.id);
        if (it == byID_.end())
            continue;
        if (StepRow* r = row(*it))
            r->setResult(result);
    }
}

void StepList::runsChanged()
{
    // Every row is read again below: what waited for the frame is in it.
    changedSteps_.clear();
    stepsFrame_->cancel();
    for (StepRow* r : slots_)
        if (r)
            r->setResult(resultFor(ids_[r->index()]));
}

void StepList::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A new width can change row heights, so rows are placed before deciding which are in view.
    place();
    buildVisible();
}

void StepList::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    buildVisible();
}

void StepList::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    place();
    buildVisible();
}

} // namespace mirelto
