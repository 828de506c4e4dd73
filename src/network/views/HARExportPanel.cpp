/*
 * Asks for a path, writes the entries there and reports the outcome. The short save supplies the
 * file dialog, the message boxes and the current UTC time; the long one holds the steps and takes
 * those three as arguments, so other choosers and reporters can stand in.
 */
#include "network/views/HARExportPanel.h"

#include "localisation/L10n.h"
#include "network/HARExport.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace mirelto::HARExport {

bool save(QWidget* parent, const std::vector<NetEntry>& entries)
{
    auto choose = [](QWidget* p, const QString& name) {
        QFileDialog dialog(p, L10n::tr("Export HAR", "Экспорт HAR"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(L10n::tr("HTTP Archive (*.har)", "Архив HTTP (*.har)"));
        // Added when the typed name has no extension, so capture becomes capture.har.
        dialog.setDefaultSuffix(QStringLiteral("har"));
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog.selectFile(name);
        // An empty string stands for a cancelled dialog, which the other save turns into a silent
        // false.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    auto report = [](QWidget* p, const QString& message, bool failed) {
        if (failed)
            QMessageBox::warning(p, L10n::tr("Could not save the file", "Не удалось сохранить файл"), message);
        else
            QMessageBox::information(p, L10n::tr("HAR saved", "HAR сохранён"), message);
    };
    return save(parent, entries, QDateTime::currentDateTimeUtc(), choose, report);
}

bool save(QWidget* parent, const std::vector<NetEntry>& entries, const QDateTime& now, const Chooser& choose,
          const Reporter& report)
{
    const QString path = choose(parent, fileName(now));
    if (path.isEmpty())
        return false;
    const WriteResult result = write(path, entries);
    if (!result.ok) {
        report(parent,
               L10n::tr(L10nText::of("{1} could not be written: {2}", path, result.error),
                        L10nText::of("Не удалось записать {1}: {2}", path, result.error)),
               true);
        // False covers both a cancel and a failed write; only the failure is reported.
        return false;
    }
    // A success with no notice shows nothing: true is then the only sign.
    if (!result.notice.isEmpty())
        report(parent, result.notice, false);
    return true;
}

} // namespace mirelto::HARExport
