#pragma once

#include "ui/views/StyledButton.h"

#include <QPointer>

class QFrame;

namespace mirelto {

class GuideCenter;
class ToolGuideView;

// The "?" button of the page header. It toggles the center's `guideOpen`
// and, while that is on and the button is on screen, shows the guide of the
// center's current tool in a popover under it. A click outside closes the
// popover and turns `guideOpen` off.
class GuideButton : public StyledButton {
    Q_OBJECT
public:
    explicit GuideButton(GuideCenter& guide, QWidget* parent = nullptr);
    ~GuideButton() override;

    // The open popover, or none.
    QFrame* popover() const;
    ToolGuideView* guideView() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void open();
    void close();

    GuideCenter& guide_;
    QPointer<QFrame> popover_;
};

} // namespace mirelto
