/*
 * Lets the user open and save sessions: a chooser returns a path, and an empty path means there is
 * nothing to do. Opening ends in openPath, which starts the replay through SessionFile and follows
 * the store with a progress dialog until loading stops; a path handed over as an argument skips
 * the chooser. The dialog's callbacks hold the store by reference, so it has to outlive the
 * dialog.
 */
#include "store/views/SessionFilePanel.h"

#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "store/SessionFile.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace mirelto::SessionFilePanel {

namespace {

QString sessionFilter()
{
    return L10n::tr("MirelTo session (*.mirelto)", "Сессия MirelTo (*.mirelto)");
}

QString askOpen(QWidget* parent, const QString&)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({sessionFilter(), L10n::tr("JSON (*.json)", "JSON (*.json)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString askSave(QWidget* parent, const QString& proposed)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(sessionFilter());
    // Added when the typed name has no suffix: notes is saved as notes.mirelto.
    dialog.setDefaultSuffix(QLatin1String(SessionFile::suffix));
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

// Starts the replay behind a progress dialog.
void openPath(QWidget* parent, AppStore& store, const QString& path);

void open(QWidget* parent, AppStore& store)
{
    open(parent, store, askOpen);
}

void open(QWidget* parent, AppStore& store, const Chooser& choose)
{
    const QString path = choose(parent, QString());
    if (path.isEmpty())
        return;
    openPath(parent, store, path);
}

bool openHanded(QWidget* parent, AppStore& store, const QString& argument)
{
    const QUrl url(argument);
    // A file URL is turned into its path; a plain path has no file scheme and is used as it
    // stands.
    const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
    if (!path.endsWith(u'.' + QLatin1String(SessionFile::suffix)) || !QFileInfo(path).isFile())
        return false;
    openPath(parent, store, path);
    // True means the argument was taken as a session, even if opening it then fails; that failure
    // is left to the session error.
    return true;
}

void openPath(QWidget* parent, AppStore& store, const QString& path)
{
    // A load that has already ended needs no dialog, so both the start and the loading state are
    // tested.
    if (!SessionFile::begin(store, path) || !store.loadingSession())
        return;
    // Not modal: a modal progress dialog would run the event loop inside
    // the replay's own slices.
    auto* progress = new QProgressDialog(L10n::tr("Opening the session…", "Открываем сессию…"),
                                         L10n::tr("Cancel", "Отмена"), 0, 0, parent);
    progress->setObjectName(QStringLiteral("sessionProgress"));
    progress->setWindowModality(Qt::NonModal);
    // Holds the dialog back for the first 300 ms, so a quick load does not flash it.
    progress->setMinimumDuration(300);
    // Reaching the maximum must not hide or reset the dialog, as the end is judged by the store's
    // loading state, not by the count.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QProgressDialog> guard(progress);
    QObject::connect(&store, &AppStore::replayProgress, progress, [progress](qsizetype done, qsizetype total) {
        progress->setMaximum(int(std::min<qsizetype>(total, INT_MAX)));
        progress->setValue(int(std::min<qsizetype>(done, INT_MAX)));
    });
    // The end comes as a shown session, a failed check or a cancel; each
    // leaves the store no longer loading.
    auto* watch = new QTimer(progress);
    watch->setInterval(100);
    QObject::connect(watch, &QTimer::timeout, progress, [&store, guard] {
        if (guard && !store.loadingSession())
            guard->close();
    });
    watch->start();
    // Cancelling leaves the store as closing a shown session does.
    QObject::connect(progress, &QProgressDialog::canceled, &store, [&store] {
        // Closing a QProgressDialog also emits canceled, so this runs when the watch timer closes
        // the dialog after a successful load; without the test it would close the session just
        // opened.
        if (store.loadingSession())
            store.closeSession();
    });
}

void save(QWidget* parent, AppStore& store)
{
    save(parent, store, askSave);
}

void save(QWidget* parent, AppStore& store, const Chooser& choose)
{
    // The session is taken when the command is given, not after the dialog.
    const std::optional<QByteArray> bytes = store.sessionData();
    if (!bytes)
        return;
    const QString path = choose(parent, SessionFile::proposedName(store, QDateTime::currentDateTimeUtc()));
    if (path.isEmpty())
        return;
    // The result can be ignored because a failed write sets the session error itself.
    SessionFile::write(store, path, *bytes);
}

} // namespace mirelto::SessionFilePanel
