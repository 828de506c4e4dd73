#pragma once

#include <QString>
#include <QStringView>

namespace mirelto::LargeText {

// Whether a text editor can take the text without stalling the window: the
// text layout of one very long line, or of many megabytes, takes seconds.
constexpr qsizetype maxEditableChars = 2 * 1024 * 1024;
constexpr qsizetype maxEditableLine = 10'000;
bool editable(QStringView text);

// A bounded look at a text too large to edit: at most `maxChars`, each line
// cut at `maxLine` characters with "…"; a line of more than a quarter of a
// million characters ends it.
QString preview(QStringView text, qsizetype maxChars = 64 * 1024, qsizetype maxLine = 2000);

} // namespace mirelto::LargeText
