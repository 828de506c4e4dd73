#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace mirelto::ArtData {

// The built-in illustrations as SVG fragments, in their fixed order: a run
// of self-closing shapes in a 200 × 150 area, each beginning with its floor
// shadow.
const std::vector<std::pair<QString, QString>>& svg();

// The fragment of a name; empty for an unknown one.
QString fragment(const QString& name);

} // namespace mirelto::ArtData
