/*
 * Stacks a tool's intro banner over its page and attaches the tool's idle tips to the frame as a
 * whole.
 */
#include "guide/views/ToolGuideFrame.h"

#include "guide/GuideCenter.h"
#include "guide/ToolGuides.h"
#include "guide/views/IdleHintsModifier.h"
#include "guide/views/ToolIntroBanner.h"

#include <QVBoxLayout>

namespace mirelto {

ToolGuideFrame::ToolGuideFrame(Tool tool, QWidget* page, GuideCenter& guide, QWidget* parent)
    : QWidget(parent), tool_(tool), page_(page)
{
    setObjectName(QStringLiteral("toolGuideFrame"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    banner_ = new ToolIntroBanner(tool_, guide, this);
    column->addWidget(banner_);
    // The frame takes ownership of the page, which must not be null.
    page_->setParent(this);
    page_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stretch gives the page the height that the banner leaves over.
    column->addWidget(page_, 1);
    // The frame itself is the content, so tips register as it is shown and hidden, and the
    // modifier is deleted with it.
    hints_ = new IdleHintsModifier(this, QStringLiteral("tool.") + Tools::rawValue(tool_),
                                   ToolGuides::idleHints(tool_), Qt::AlignBottom, 0, guide);
}

ToolGuideFrame* toolGuide(Tool tool, QWidget* page, QWidget* parent)
{
    return new ToolGuideFrame(tool, page, GuideCenter::shared(), parent);
}

} // namespace mirelto
