#include "guide/GuideCenter.h"

namespace mirelto {

GuideCenter& GuideCenter::shared()
{
    static GuideCenter* instance = new GuideCenter;
    return *instance;
}

GuideCenter::GuideCenter(QObject* parent) : QObject(parent) {}

void GuideCenter::start()
{
    started_ = true;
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

void GuideCenter::setHints(const QString& context, HintContext hints)
{
    auto at = hints_.find(context);
    if (at != hints_.end() && at->second.hints == hints.hints && at->second.alignment == hints.alignment &&
        at->second.priority == hints.priority)
        return;
    hints_[context] = std::move(hints);
    Q_EMIT hintsChanged();
}

void GuideCenter::removeHints(const QString& context)
{
    if (hints_.erase(context) > 0)
        Q_EMIT hintsChanged();
}

std::optional<QString> GuideCenter::activeHintContext() const
{
    std::optional<QString> best;
    int priority = 0;
    for (const auto& [context, hints] : hints_) {
        if (!best || hints.priority >= priority) {
            best = context;
            priority = hints.priority;
        }
    }
    return best;
}

} // namespace mirelto
