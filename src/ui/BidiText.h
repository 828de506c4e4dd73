#pragma once

#include <QString>
#include <QStringView>

namespace mirelto::BidiText {

// Inside a right-to-left paragraph a left-to-right text loses the order of
// its ends: the slash of "/v1/checkout" moves to the far end, the unit of
// "2.40 s" jumps before the number, the colon of a key before the key. Each
// left-to-right run of the text (a URL, a path, code, a number with its unit,
// English left untranslated) comes back wrapped in LEFT-TO-RIGHT ISOLATE ...
// POP DIRECTIONAL ISOLATE, which keeps it whole and in order; a text without
// right-to-left letters is one such run, marks alone ("$:") included, and one
// without left-to-right letters or digits comes back unchanged. For drawing
// only: what is copied, saved or exported is the text as it was.
QString isolated(QStringView text);

// `isolated` when a text is laid out right to left (a painter's own
// direction, or the application's for one without), else the text itself.
QString shown(const QString& text, Qt::LayoutDirection direction);

// The text without the isolates `isolated` adds.
QString plain(QStringView text);

inline constexpr char16_t leftToRightIsolate = 0x2066;
inline constexpr char16_t popIsolate = 0x2069;

} // namespace mirelto::BidiText
