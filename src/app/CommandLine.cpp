/*
 * Two scans of the process arguments, which start at index 1 because index 0 holds the program's
 * own name, and stop at the first match.
 */
#include "app/CommandLine.h"

#include <cstring>

namespace mirelto::CommandLine {

bool wantsBridge(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--mcp") == 0)
            return true;
    }
    return false;
}

QString link(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(u'-'))
            return arguments[i];
    }
    return {};
}

} // namespace mirelto::CommandLine
