#pragma once

#include "app/Tool.h"
#include "guide/IdleHint.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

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

    // The tips a shown view offers, by context; the context of the highest
    // priority is the one whose tips an idle bubble may show.
    struct HintContext {
        std::vector<IdleHint> hints;
        Qt::Alignment alignment = Qt::AlignBottom;
        int priority = 0;
    };
    // Registers a context, or replaces its tips.
    void setHints(const QString& context, HintContext hints);
    void removeHints(const QString& context);
    const std::map<QString, HintContext>& hintContexts() const { return hints_; }
    // The registered context of the highest priority (the later id on a tie).
    std::optional<QString> activeHintContext() const;

Q_SIGNALS:
    void showTourChanged();
    void guideOpenChanged();
    void currentToolChanged();
    void hintsChanged();

private:
    bool started_ = false;
    bool showTour_ = false;
    bool guideOpen_ = false;
    Tool currentTool_ = Tool::logs;
    std::map<QString, HintContext> hints_;
};

} // namespace mirelto
