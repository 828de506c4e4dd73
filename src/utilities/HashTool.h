#pragma once

#include "utilities/UtilityResult.h"

#include <QString>
#include <QStringList>

namespace mirelto {

namespace HashTool {

// ("MD5", …), ("SHA-1", …), ("SHA-256", …), ("SHA-512", …) of the text's
// UTF-8 bytes, in lower-case hex.
KeyValueList all(const QString& text);
// Any key, the empty one included, as its UTF-8 bytes.
QString hmacSHA256(const QString& text, const QString& key);

} // namespace HashTool

namespace UUIDTool {

inline constexpr int minimumCount = 1;
inline constexpr int maximumCount = 500;

// A random version-4 UUID in upper case with dashes; empty only when the
// system's random source fails.
QString make();
// `count` (kept within 1…500) new UUIDs in the chosen form.
QStringList batch(int count, bool uppercase, bool dashes);

} // namespace UUIDTool

} // namespace mirelto
