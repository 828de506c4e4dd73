#pragma once

#include "navigation/Tool.h"
#include "ui/IdleHint.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace mirelto {

class Defaults;
class Telemetry;

// The one guide service: decides when an idle tip shows over the screen the
// user looks at, remembers dismissed tips and seen intros, keeps the "guide."
// settings and carries the flags of the tool guide popover and the tour.
// Views only read its state and call its operations.
class GuideCenter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTick{1'500};
    static constexpr std::chrono::milliseconds defaultTourDelay{1'200};
    // Typing within this time of a tip appearing does not hide it.
    static constexpr qint64 typingGraceMs = 1'500;
    // A tip left alone disappears after this time.
    static constexpr qint64 tipLifetimeMs = 40'000;
    static constexpr double defaultIdleDelay = 25;

    // One screen's offer of tips.
    struct Context {
        QString id;
        // Milliseconds of the center's clock at the first registration.
        qint64 since = 0;
        std::vector<IdleHint> hints;
        // The higher wins.
        int priority = 0;
    };

    // The application's center, over the standard settings store and the
    // shared usage statistics.
    static GuideCenter& shared();
    explicit GuideCenter(QObject* parent = nullptr);
    GuideCenter(Defaults& defaults, Telemetry& telemetry, QObject* parent = nullptr);
    ~GuideCenter() override;

    // Acts on the first call only: the activity watch, the tick timer, the
    // activation watch and the first-run tour.
    void start();
    bool started() const { return started_; }

    bool tipsEnabled() const { return tipsEnabled_; }
    // Stored under "guide.tips"; switching off hides the tip at once.
    void setTipsEnabled(bool on);
    bool introsEnabled() const { return introsEnabled_; }
    void setIntrosEnabled(bool on);
    // Seconds of idle time before a tip.
    double idleDelay() const { return idleDelay_; }
    void setIdleDelay(double seconds);

    bool showTour() const { return showTour_; }
    void setShowTour(bool on);
    bool guideOpen() const { return guideOpen_; }
    void setGuideOpen(bool on);
    Tool currentTool() const { return currentTool_; }
    void setCurrentTool(Tool tool);

    // The tip on screen and the context it belongs to.
    const std::optional<IdleHint>& hint() const { return hint_; }
    const std::optional<QString>& hintContext() const { return hintContext_; }
    // Tool raw values whose intro banner is done.
    const QSet<QString>& seenIntros() const { return seenIntros_; }
    Defaults& defaults() const { return defaults_; }

    // Adds a context, or replaces only the tips of one already registered
    // (its start time, priority and place stay).
    void registerContext(const QString& id, std::vector<IdleHint> hints, int priority);
    // Removes the context; the tip goes with it when it is the context's.
    void unregisterContext(const QString& id);
    const std::vector<Context>& contexts() const { return contexts_; }
    const Context* context(const QString& id) const;

    // The next tip of the same context instead of this one, or none.
    void nextHint();
    // Whether nextHint() would show a tip.
    bool hasAnotherHint() const;
    // Hides the tip; `forever` keeps it away across launches.
    void closeHint(bool forever);
    void markIntro(const QString& tool);
    // Forgets dismissed tips, seen intros and the finished tour; turns tips
    // and intros on.
    void resetAll();

    // One pass of the idle watch; the timer calls it every 1.5 s.
    void tick();

    // Seams for tests: a clock in milliseconds, whether the application is
    // active, and the two intervals (set before start()).
    // A new clock also restarts the idle watch at its time.
    void setClock(std::function<qint64()> clock);
    void setApplicationActive(std::function<bool()> active) { active_ = std::move(active); }
    void setIntervals(std::chrono::milliseconds tick, std::chrono::milliseconds tourDelay);

Q_SIGNALS:
    void tipsEnabledChanged();
    void introsEnabledChanged();
    void idleDelayChanged();
    void showTourChanged();
    void guideOpenChanged();
    void currentToolChanged();
    // The tip or its context changed.
    void hintChanged();
    void seenIntrosChanged();
    void contextsChanged();

private:
    class ActivityFilter;

    qint64 now() const;
    bool applicationActive() const;
    void activity(bool typing);
    void show(const IdleHint& hint, const QString& context);
    void hide();
    bool eligible(const IdleHint& hint) const;
    void storeSet(const QString& key, const QSet<QString>& set);

    Defaults& defaults_;
    Telemetry& telemetry_;
    std::function<qint64()> clock_;
    std::function<bool()> active_;
    std::chrono::milliseconds tickInterval_ = defaultTick;
    std::chrono::milliseconds tourDelay_ = defaultTourDelay;

    bool started_ = false;
    bool tipsEnabled_ = true;
    bool introsEnabled_ = true;
    double idleDelay_ = defaultIdleDelay;
    bool showTour_ = false;
    bool guideOpen_ = false;
    Tool currentTool_ = Tool::logs;
    std::optional<IdleHint> hint_;
    std::optional<QString> hintContext_;
    QSet<QString> seenIntros_;
    QSet<QString> dismissed_;
    QSet<QString> shownThisLaunch_;
    std::vector<Context> contexts_;
    qint64 lastActivity_ = 0;
    bool firedSinceActivity_ = false;
    qint64 shownAt_ = 0;
    ActivityFilter* filter_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace mirelto
