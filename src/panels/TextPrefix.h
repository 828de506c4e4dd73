#pragma once

#include <QString>
#include <QStringView>

namespace mirelto {

// The start of a text up to its `lines`-th line break and at most `chars`
// characters: all a row of that many lines can show. `cut` says whether
// anything was left out.
QString textPrefix(QStringView text, int lines, qsizetype chars, bool* cut = nullptr);

} // namespace mirelto
