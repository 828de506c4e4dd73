#pragma once

#include "navigation/Tool.h"
#include "ui/IdleHint.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace mirelto {

// The "How to use" guide of a tool, in the interface language. Texts may
// hold `code` spans and **bold** parts.
struct ToolGuide {
    // One sentence on what the tool shows: the banner and the guide's opening.
    QString summary;
    QStringList steps;
    QStringList tips;
    // The documentation page of the tool.
    QString docs;
};

namespace ToolGuides {

// Built anew on every call, in the interface language.
ToolGuide guide(Tool tool);
// The idle tips of a tool page, in the order they are offered; most tools
// have none.
std::vector<IdleHint> idleHints(Tool tool);
// The documentation path of a tool's page.
QString docsPath(Tool tool);

} // namespace ToolGuides

} // namespace mirelto
