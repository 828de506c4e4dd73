/*
 * Shows one tip at a time after a stretch without input and keeps the settings around it. start()
 * installs an event filter that stamps the last input, and a timer whose tick() compares that
 * stamp with the clock, picks a context and shows its first eligible tip. After a tip, the timer
 * shows no other until new input or a return to the application arms the watch again. The tip on
 * screen changes only through show() and hide(), which both signal it. The setters of stored
 * settings write first and signal only when the value in use differs.
 */
#include "guide/GuideCenter.h"

#include "platform/Defaults.h"
#include "json/JSONValue.h"
#include "service/Telemetry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace mirelto {

namespace {

// These names are what settings are saved under; after a rename, the values already saved would no
// longer be found.
const QString tipsKey = QStringLiteral("guide.tips");
const QString introsKey = QStringLiteral("guide.intros");
const QString delayKey = QStringLiteral("guide.idleDelay");
const QString dismissedKey = QStringLiteral("guide.dismissed");
const QString seenKey = QStringLiteral("guide.intros.seen");
const QString tourDoneKey = QStringLiteral("guide.tourDone");

// A stored set: a JSON array of texts; anything else reads as empty.
QSet<QString> readSet(const Defaults& defaults, const QString& key)
{
    QSet<QString> set;
    const std::optional<QByteArray> data = defaults.data(key);
    if (!data)
        return set;
    const JSONParseResult parsed = JSONValue::parseUtf8(*data);
    if (!parsed.value || !parsed.value->isArray())
        return set;
    // Elements that are not texts are skipped and the rest kept: ["a", 1, "b"] gives a and b.
    for (const JSONValue& element : parsed.value->toArray()) {
        if (element.isString())
            set.insert(element.toString());
    }
    return set;
}

qint64 steadyMs()
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is changed. Its start is arbitrary, so
    // only differences between two readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Sees every input event of the application and only notes the time: the
// event always goes on.
class GuideCenter::ActivityFilter : public QObject {
public:
    // Being a child of the center, the filter is deleted with it, so the plain pointer back cannot
    // outlive its target.
    explicit ActivityFilter(GuideCenter* center) : QObject(center), center_(center) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // An event passed on from a window to its widgets is seen again; it
        // only sets the same time once more.
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            if (button == Qt::LeftButton || button == Qt::RightButton)
                center_->activity(false);
            break;
        }
        case QEvent::KeyPress:
            center_->activity(true);
            break;
        case QEvent::Wheel:
            center_->activity(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    GuideCenter* center_;
};

GuideCenter& GuideCenter::shared()
{
    // Made on the first call and never deleted, so its destructor does not run at exit.
    static GuideCenter* instance = new GuideCenter(Defaults::standard(), Telemetry::shared());
    return *instance;
}

GuideCenter::GuideCenter(QObject* parent) : GuideCenter(Defaults::standard(), Telemetry::shared(), parent) {}

GuideCenter::GuideCenter(Defaults& defaults, Telemetry& telemetry, QObject* parent)
    : QObject(parent), defaults_(defaults), telemetry_(telemetry)
{
    // The members are set directly, not through the setters, so loading neither writes to the
    // store nor signals.
    tipsEnabled_ = defaults_.boolean(tipsKey).value_or(true);
    introsEnabled_ = defaults_.boolean(introsKey).value_or(true);
    // A hand-edited 0 or negative delay reads as the default and stays
    // stored as it is until the user picks one.
    const double delay = defaults_.number(delayKey).value_or(0);
    idleDelay_ = delay > 0 ? delay : defaultIdleDelay;
    seenIntros_ = readSet(defaults_, seenKey);
    dismissed_ = readSet(defaults_, dismissedKey);
    lastActivity_ = shownAt_ = now();
}

GuideCenter::~GuideCenter()
{
    // The application object may already be gone when the center is destroyed, hence the check.
    if (filter_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(filter_);
}

qint64 GuideCenter::now() const
{
    return clock_ ? clock_() : steadyMs();
}

bool GuideCenter::applicationActive() const
{
    if (active_)
        return active_();
    // Without a GUI application this is false, so tick() shows no tips unless
    // setApplicationActive() supplied an answer.
    return qGuiApp && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void GuideCenter::setClock(std::function<qint64()> clock)
{
    clock_ = std::move(clock);
    // Both stamps are retaken, since times from two clocks cannot be compared. The start times of
    // contexts already registered are left alone, so set the clock before registering any.
    lastActivity_ = shownAt_ = now();
}

void GuideCenter::setIntervals(std::chrono::milliseconds tick, std::chrono::milliseconds tourDelay)
{
    tickInterval_ = tick;
    tourDelay_ = tourDelay;
}

void GuideCenter::start()
{
    if (started_)
        return;
    started_ = true;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        filter_ = new ActivityFilter(this);
        app->installEventFilter(filter_);
    }
    timer_ = new QTimer(this);
    timer_->setInterval(tickInterval_);
    connect(timer_, &QTimer::timeout, this, &GuideCenter::tick);
    timer_->start();
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                return;
            // Coming back counts as input; otherwise the time spent in another application would
            // count as idle and a tip could appear at once.
            lastActivity_ = now();
            firedSinceActivity_ = false;
        });
    }
    // A missing value reads as not done, so the tour opens on a first run.
    if (!defaults_.boolean(tourDoneKey).value_or(false)) {
        QPointer<GuideCenter> self(this);
        QTimer::singleShot(tourDelay_, this, [self] {
            if (self)
                self->setShowTour(true);
        });
    }
}

void GuideCenter::setTipsEnabled(bool on)
{
    // Written before the comparison, so that picking the value already in use still turns a
    // default into a stored choice.
    defaults_.setBool(tipsKey, on);
    if (!on)
        hide();
    if (tipsEnabled_ == on)
        return;
    tipsEnabled_ = on;
    Q_EMIT tipsEnabledChanged();
}

void GuideCenter::setIntrosEnabled(bool on)
{
    defaults_.setBool(introsKey, on);
    if (introsEnabled_ == on)
        return;
    introsEnabled_ = on;
    Q_EMIT introsEnabledChanged();
}

void GuideCenter::setIdleDelay(double seconds)
{
    // A stored 0 is in use as 25. Picking 25 then replaces the 0, although nothing is signalled.
    defaults_.setNumber(delayKey, seconds);
    if (idleDelay_ == seconds)
        return;
    idleDelay_ = seconds;
    Q_EMIT idleDelayChanged();
}

void GuideCenter::setShowTour(bool on)
{
    if (showTour_ == on)
        return;
    showTour_ = on;
    Q_EMIT showTourChanged();
}

void GuideCenter::setGuideOpen(bool on)
{
    if (guideOpen_ == on)
        return;
    guideOpen_ = on;
    Q_EMIT guideOpenChanged();
}

void GuideCenter::setCurrentTool(Tool tool)
{
    if (currentTool_ == tool)
        return;
    currentTool_ = tool;
    Q_EMIT currentToolChanged();
}

// The pointer goes into contexts_, so it is good only until a context is added or removed.
const GuideCenter::Context* GuideCenter::context(const QString& id) const
{
    for (const Context& c : contexts_) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

void GuideCenter::registerContext(const QString& id, std::vector<IdleHint> hints, int priority)
{
    for (Context& c : contexts_) {
        if (c.id != id)
            continue;
        // Registering the same tips again neither signals nor restarts the context's waiting time.
        if (c.hints == hints)
            return;
        c.hints = std::move(hints);
        Q_EMIT contextsChanged();
        return;
    }
    contexts_.push_back(Context{id, now(), std::move(hints), priority});
    Q_EMIT contextsChanged();
}

void GuideCenter::unregisterContext(const QString& id)
{
    const auto removed = std::erase_if(contexts_, [&](const Context& c) { return c.id == id; });
    if (hintContext_ == id)
        hide();
    if (removed > 0)
        Q_EMIT contextsChanged();
}

void GuideCenter::activity(bool typing)
{
    const qint64 t = now();
    lastActivity_ = t;
    firedSinceActivity_ = false;
    // Only typing hides a tip; clicks and the wheel just restart the idle time. For a tip shown at
    // 10000, a key at 11500 leaves it and one at 11501 hides it.
    if (typing && hint_ && t - shownAt_ > typingGraceMs)
        hide();
}

bool GuideCenter::eligible(const IdleHint& hint) const
{
    // Dismissed tips are stored across launches, while the tips already shown are kept in memory
    // only.
    return !dismissed_.contains(hint.id) && !shownThisLaunch_.contains(hint.id);
}

void GuideCenter::tick()
{
    const qint64 t = now();
    if (hint_) {
        if (t - shownAt_ > tipLifetimeMs)
            hide();
        // While a tip is up, a pass only checks its age. After it expires, firedSinceActivity_ is
        // still set, so an unattended screen does not run through one tip after another.
        return;
    }
    if (!tipsEnabled_ || firedSinceActivity_ || showTour_ || !applicationActive() || contexts_.empty())
        return;
    // The highest priority; among equals the one registered last.
    const Context* chosen = &contexts_.front();
    for (const Context& c : contexts_) {
        // Priorities 1, 2, 2 end on the third, because an equal one replaces the choice.
        if (c.priority >= chosen->priority)
            chosen = &c;
    }
    // A page must have been on screen for the whole delay too.
    const qint64 reference = std::max(lastActivity_, chosen->since);
    if (double(t - reference) < idleDelay_ * 1000)
        return;
    const auto found = std::find_if(chosen->hints.begin(), chosen->hints.end(),
                                    [&](const IdleHint& h) { return eligible(h); });
    // There is no fallback to a context of lower priority. The flag stays unset, so later passes
    // look again.
    if (found == chosen->hints.end())
        return;
    firedSinceActivity_ = true;
    // A copy, because show() still reads the tip after hintChanged, when a slot may have altered
    // the contexts.
    const IdleHint picked = *found;
    show(picked, chosen->id);
}

void GuideCenter::show(const IdleHint& hint, const QString& context)
{
    // A tip counts as shown from this moment, however it is closed later. All state is set before
    // the signal, so slots see the tip and its context together.
    shownThisLaunch_.insert(hint.id);
    shownAt_ = now();
    hintContext_ = context;
    hint_ = hint;
    Q_EMIT hintChanged();
    telemetry_.track(QStringLiteral("guide.hint"), JSONValue::object({{QStringLiteral("id"), JSONValue(hint.id)}}));
}

void GuideCenter::hide()
{
    if (!hint_ && !hintContext_)
        return;
    hint_.reset();
    hintContext_.reset();
    Q_EMIT hintChanged();
}

bool GuideCenter::hasAnotherHint() const
{
    if (!hint_ || !hintContext_)
        return false;
    const Context* c = context(*hintContext_);
    if (!c)
        return false;
    // The id is compared as well, because resetAll() makes the tip on screen eligible again.
    return std::any_of(c->hints.begin(), c->hints.end(),
                       [&](const IdleHint& h) { return h.id != hint_->id && eligible(h); });
}

void GuideCenter::nextHint()
{
    const Context* c = hintContext_ ? context(*hintContext_) : nullptr;
    if (!c || !hint_) {
        hide();
        return;
    }
    const QString current = hint_->id;
    // Searches from the start of the list, not from the current tip; eligible() passes over those
    // already shown. Of a, b, c with a on screen, this gives b, then c, then none.
    for (const IdleHint& h : c->hints) {
        if (h.id != current && eligible(h)) {
            const IdleHint picked = h;
            const QString id = c->id;
            show(picked, id);
            return;
        }
    }
    hide();
}

void GuideCenter::closeHint(bool forever)
{
    if (forever && hint_) {
        // Must come before hide(), which clears hint_.
        dismissed_.insert(hint_->id);
        storeSet(dismissedKey, dismissed_);
    }
    hide();
}

void GuideCenter::markIntro(const QString& tool)
{
    if (seenIntros_.contains(tool))
        return;
    seenIntros_.insert(tool);
    storeSet(seenKey, seenIntros_);
    Q_EMIT seenIntrosChanged();
}

void GuideCenter::resetAll()
{
    dismissed_.clear();
    // Noted before the set is cleared, so that the signal goes out only if there was something to
    // forget.
    const bool hadSeen = !seenIntros_.isEmpty();
    seenIntros_.clear();
    shownThisLaunch_.clear();
    defaults_.remove(dismissedKey);
    defaults_.remove(seenKey);
    // Takes effect at the next launch, since start() reads it once. A tip on screen stays.
    defaults_.setBool(tourDoneKey, false);
    setTipsEnabled(true);
    setIntrosEnabled(true);
    if (hadSeen)
        Q_EMIT seenIntrosChanged();
    // "Another tip" may be offered again.
    Q_EMIT contextsChanged();
}

void GuideCenter::storeSet(const QString& key, const QSet<QString>& set)
{
    QStringList sorted(set.begin(), set.end());
    // A QSet has no fixed order; sorting makes equal sets store equal bytes.
    sorted.sort();
    JSONArray items;
    items.reserve(size_t(sorted.size()));
    for (const QString& s : sorted)
        items.push_back(JSONValue(s));
    defaults_.setData(key, JSONValue(std::move(items)).toCompactJson());
}

} // namespace mirelto
