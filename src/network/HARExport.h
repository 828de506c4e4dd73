#pragma once

#include "store/EventRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// Captured requests as an HTTP Archive (HAR 1.2) document. The caller picks
// the requests and their order; nothing here filters or sorts.
namespace mirelto::HARExport {

struct Document {
    // Pretty-printed with sorted keys; empty when the document could not be
    // written at all.
    QByteArray bytes;
    // How many texts held characters that UTF-8 cannot carry (lone UTF-16
    // surrogates); they were written as U+FFFD.
    qsizetype replacedTexts = 0;
};

Document build(const std::vector<NetEntry>& entries);

// The bytes of build(); empty on failure.
QByteArray make(const std::vector<NetEntry>& entries);

// "mirelto-<whole seconds since 1970>.har".
QString fileName(const QDateTime& now);

struct WriteResult {
    bool ok = false;
    // Why nothing was written, when ok is false.
    QString error;
    // What the user should know about a file that was written, e.g. texts
    // that could not be carried over unchanged; empty when nothing.
    QString notice;
};

// Builds the document and writes it to `path` atomically: an existing file
// is replaced only by a complete document, and a document that cannot be
// built writes nothing.
WriteResult write(const QString& path, const std::vector<NetEntry>& entries);

} // namespace mirelto::HARExport
