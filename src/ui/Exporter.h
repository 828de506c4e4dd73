#pragma once

#include <QString>

namespace mirelto::Exporter {

// Writes the text as UTF-8 (no byte-order mark) to `path`, atomically: an
// existing file is replaced only when the write succeeds. On failure returns
// false and says why in `error`.
bool write(const QString& path, const QString& text, QString* error = nullptr);

// Asks where to save the text, `name` proposed, and writes it there. Cancelling
// and a failed write are silent; returns whether the text was written.
bool save(const QString& text, const QString& name);

} // namespace mirelto::Exporter
