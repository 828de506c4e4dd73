#include "ui/Exporter.h"

#include "platform/Files.h"

namespace mirelto::Exporter {

bool write(const QString& path, const QString& text, QString* error)
{
    return Files::writeAtomically(path, text.toUtf8(), error);
}

} // namespace mirelto::Exporter
