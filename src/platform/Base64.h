#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace mirelto::Base64 {

// Standard alphabet with "=" padding, no line breaks.
QByteArray encode(QByteArrayView bytes);

// Strict: the length must be a multiple of four, every character must belong
// to the alphabet, and "=" may only pad the last group (at most two). Nothing
// is skipped, so whitespace or line breaks make the text invalid.
std::optional<QByteArray> decode(QByteArrayView text);

// The URL-safe alphabet ("-" and "_"); written without padding unless asked.
QByteArray encodeUrl(QByteArrayView bytes, bool pad = false);

// Strict like decode(), over the URL-safe alphabet; the final padding may be
// present or left out, but a lone trailing character is never valid.
std::optional<QByteArray> decodeUrl(QByteArrayView text);

} // namespace mirelto::Base64
