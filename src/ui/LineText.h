#pragma once

#include <QString>
#include <QStringView>

namespace mirelto::LineText {

// Text from an app made safe to draw on one line: line breaks and tabs
// become spaces, other control characters and the invisible bidirectional
// controls (which would reorder what is drawn) become U+FFFD, and a text
// longer than `maxChars` is cut there (never inside a surrogate pair) and
// ends with "…", so that eliding a huge text stays cheap.
QString plain(QStringView text, qsizetype maxChars = 2000);

} // namespace mirelto::LineText
