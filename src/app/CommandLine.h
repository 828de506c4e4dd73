#pragma once

#include <QString>
#include <QStringList>

namespace mirelto::CommandLine {

// Exactly "--mcp" among the arguments turns the process into the MCP bridge;
// it is looked at before any application object exists.
bool wantsBridge(int argc, const char* const* argv);

// The link the desktop passed (its first argument that is not an option),
// or empty.
QString link(const QStringList& arguments);

} // namespace mirelto::CommandLine
