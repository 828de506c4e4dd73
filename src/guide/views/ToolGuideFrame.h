#pragma once

#include "navigation/Tool.h"

#include <QWidget>

namespace mirelto {

class GuideCenter;
class IdleHintsModifier;
class ToolIntroBanner;

// A tool page with its guidance: the intro banner on top, the page below
// filling the rest, and the tool's idle tips at the bottom under the context
// "tool.<raw value>" with priority 0.
class ToolGuideFrame : public QWidget {
    Q_OBJECT
public:
    ToolGuideFrame(Tool tool, QWidget* page, GuideCenter& guide, QWidget* parent = nullptr);

    Tool tool() const { return tool_; }
    QWidget* page() const { return page_; }
    ToolIntroBanner* banner() const { return banner_; }
    IdleHintsModifier* hints() const { return hints_; }

private:
    Tool tool_;
    QWidget* page_;
    ToolIntroBanner* banner_;
    IdleHintsModifier* hints_;
};

// Wraps a tool page in its guide frame.
ToolGuideFrame* toolGuide(Tool tool, QWidget* page, QWidget* parent = nullptr);

} // namespace mirelto
