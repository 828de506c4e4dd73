#pragma once

#include <QString>

namespace mirelto::Exporter {

// Writes the text as UTF-8 (no byte-order mark) to `path`, atomically: an
// existing file is replaced only when the write succeeds. On failure returns
// false and says why in `error`.
bool write(const QString& path, const QString& text, QString* error = nullptr);

} // namespace mirelto::Exporter
