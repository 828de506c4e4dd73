#pragma once

#include "share/ShareMask.h"

#include <QStringView>

#include <optional>

namespace mirelto::ShareExcerpt {

// Nesting deeper than this is left to the tree.
constexpr int maxDepth = 128;

// ShareMask::head of the tree of a JSON text, read straight off the text in
// one pass: no tree of the whole body is built, only the values on the kept
// lines become tree values. None when the text is not JSON, or holds what
// only the tree's reader can judge (an escaped key, an escaped or lone
// surrogate, a number of extreme size, deep nesting): parse it then. The
// text is one JSONValue::parse takes: trimmed, beginning with "{" or "[".
std::optional<ShareMask::Head> head(QStringView text, qsizetype lines, bool mask);

} // namespace mirelto::ShareExcerpt
