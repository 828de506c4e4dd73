#pragma once

#include "app/Tool.h"

#include <QObject>

namespace mirelto {

// The guide state of the application: the first-run tour, the open tool
// guide and the tool whose guide and tips apply.
class GuideCenter : public QObject {
    Q_OBJECT
public:
    static GuideCenter& shared();
    explicit GuideCenter(QObject* parent = nullptr);

    // Acts on the first call only.
    void start();
    bool started() const { return started_; }

    bool showTour() const { return showTour_; }
    void setShowTour(bool on);
    bool guideOpen() const { return guideOpen_; }
    void setGuideOpen(bool on);
    Tool currentTool() const { return currentTool_; }
    void setCurrentTool(Tool tool);

Q_SIGNALS:
    void showTourChanged();
    void guideOpenChanged();
    void currentToolChanged();

private:
    bool started_ = false;
    bool showTour_ = false;
    bool guideOpen_ = false;
    Tool currentTool_ = Tool::logs;
};

} // namespace mirelto
