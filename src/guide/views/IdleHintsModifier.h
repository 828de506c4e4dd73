#pragma once

#include "ui/IdleHint.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QVariantAnimation;
class QWidget;

namespace mirelto {

class GuideCenter;
class HintBubble;

// Offers a screen's idle tips to the guide center while the screen is shown
// and draws the center's tip over it while the tip is this context's. It
// registers its context when the widget is shown, unregisters when it is
// hidden or goes away, and registers again when the tips change. The bubble
// sits at the top or the bottom, centred, 14 points in.
class IdleHintsModifier : public QObject {
    Q_OBJECT
public:
    IdleHintsModifier(QWidget* content, QString context, std::vector<IdleHint> hints, Qt::Alignment alignment,
                      int priority, GuideCenter& guide, QObject* parent = nullptr);
    ~IdleHintsModifier() override;

    QString context() const { return context_; }
    const std::vector<IdleHint>& hints() const { return hints_; }
    void setHints(std::vector<IdleHint> hints);
    // The bubble of the current tip; none while the tip is not this one's.
    HintBubble* bubble() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void shown();
    void hidden();
    void follow();
    void place();
    void animate(HintBubble* bubble, bool in);

    QPointer<QWidget> content_;
    QString context_;
    std::vector<IdleHint> hints_;
    Qt::Alignment alignment_;
    int priority_;
    GuideCenter& guide_;
    bool registered_ = false;
    QPointer<HintBubble> bubble_;
};

} // namespace mirelto
