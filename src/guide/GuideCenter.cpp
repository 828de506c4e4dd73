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

} // namespace mirelto
