#pragma once

#include "utilities/UtilityResult.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace mirelto::Base64Tool {

// Lenient Base64: white space anywhere is ignored, the URL-safe alphabet is
// recognised by its own characters (or asked for), missing padding is added;
// what remains must be strict standard Base64. Empty text gives no bytes.
std::optional<QByteArray> decode(QStringView text, bool urlSafe);

// What the Base64 tool shows for its input and switches. Decoded bytes that
// are not UTF-8 text are shown as a count and the first 256 bytes in hex.
UtilityResult output(const QString& input, bool decode, bool urlSafe, const QString& lang);
UtilityResult output(const QString& input, bool decode, bool urlSafe);

// How many decoded bytes the binary preview shows.
inline constexpr qsizetype previewBytes = 256;

} // namespace mirelto::Base64Tool
