/*
 * Asks for a path, writes the text there and reports a failure, with the asking and reporting
 * passed in as functions so that the flow can run without real dialogs. The shorter overload
 * supplies the standard file dialog and a warning box.
 */
#include "ui/views/ExportPanel.h"

#include "localisation/L10n.h"
#include "ui/Exporter.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace mirelto::ExportPanel {

bool save(QWidget* parent, const QString& text, const QString& name)
{
    auto choose = [](QWidget* p, const QString& suggested) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileDialog::getSaveFileName(p, L10n::tr("Save", "Сохранить"), QDir(folder).filePath(suggested));
    };
    auto report = [](QWidget* p, const QString& message) {
        QMessageBox::warning(p, L10n::tr("Could not save the file", "Не удалось сохранить файл"), message);
    };
    return save(parent, text, name, choose, report);
}

bool save(QWidget* parent, const QString& text, const QString& name, const Chooser& choose, const Reporter& report)
{
    const QString path = choose(parent, name);
    // An empty path means the user cancelled, so nothing is reported. The caller gets false here
    // and after a failed write alike.
    if (path.isEmpty())
        return false;
    QString error;
    if (Exporter::write(path, text, &error))
        return true;
    report(parent, L10n::tr(L10nText::of("{1} could not be written: {2}", path, error),
                            L10nText::of("Не удалось записать {1}: {2}", path, error)));
    return false;
}

} // namespace mirelto::ExportPanel
