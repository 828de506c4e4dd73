/*
 * Saves text to a path chosen in a save panel, with write() doing the file work.
 */
#include "ui/Exporter.h"

#include "localisation/L10n.h"
#include "platform/FilePanels.h"
#include "platform/Files.h"

namespace mirelto::Exporter {

bool write(const QString& path, const QString& text, QString* error)
{
    return Files::writeAtomically(path, text.toUtf8(), error);
}

bool save(const QString& text, const QString& name)
{
    FilePanels::Save request;
    request.title = L10n::tr("Save…", "Сохранить…");
    request.proposedName = name;
    const QString path = FilePanels::shared().save(request);
    // An empty path means that nothing was chosen, and the && then skips the write.
    return !path.isEmpty() && write(path, text);
}

} // namespace mirelto::Exporter
