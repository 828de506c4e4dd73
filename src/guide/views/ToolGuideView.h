#pragma once

#include "navigation/Tool.h"

#include <QScrollArea>

class QVBoxLayout;

namespace mirelto {

class GuideCenter;
class StyledButton;

// The "How to use" guide of one tool: summary, numbered steps, tips and the
// Docs and Tutorial buttons, scrolling when taller than 520 points.
class ToolGuideView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kMaxHeight = 520;

    ToolGuideView(Tool tool, GuideCenter& guide, QWidget* parent = nullptr);

    Tool tool() const { return tool_; }
    StyledButton* docsButton() const { return docs_; }
    StyledButton* tutorialButton() const { return tutorial_; }
    // The shown step and tip texts, in order.
    QStringList steps() const { return steps_; }
    QStringList tips() const { return tips_; }
    QString docs() const { return docsUrl_; }

    QSize sizeHint() const override;

private:
    Tool tool_;
    GuideCenter& guide_;
    StyledButton* docs_;
    StyledButton* tutorial_;
    QStringList steps_;
    QStringList tips_;
    QString docsUrl_;
};

} // namespace mirelto
