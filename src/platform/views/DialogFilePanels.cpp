/*
 * Answers file requests with modal Qt dialogs parented to the active window. open() and save()
 * block in exec() and return an empty result when the user cancels. reveal() shows no dialog but
 * passes a folder to the desktop's handler.
 */
#include "platform/views/DialogFilePanels.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace mirelto {

QStringList DialogFilePanels::open(const Open& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!request.filters.isEmpty())
        dialog.setNameFilters(request.filters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString DialogFilePanels::save(const Save& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.filters.isEmpty())
        dialog.setNameFilters(request.filters);
    // The dialog appends this when the typed name has no suffix.
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void DialogFilePanels::reveal(const QString& path)
{
    const QFileInfo info(path);
    // A path that is not an existing folder opens its parent: /home/a/x.txt opens /home/a.
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
}

} // namespace mirelto
