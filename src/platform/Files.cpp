/*
 * File helpers that create folders, replace files in one step and move unreadable ones out of the
 * way. Writing goes through a temporary file that takes the target's place only on commit, so a
 * failure on the way leaves the old content as it was.
 */
#include "platform/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace mirelto::Files {

bool makePrivateFolder(const QString& path)
{
    // Each missing level is made owner-only, from the top down.
    QStringList missing;
    // Walks up until a level exists, prepending each missing one: for /a/b/c with only /a present
    // the list is /a/b, /a/b/c. Existing folders keep their permissions.
    for (QString at = QDir::cleanPath(path); !at.isEmpty() && !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        // The root is its own parent, so the walk must end here.
        if (up == at)
            break;
        at = up;
    }
    for (const QString& folder : missing) {
        // A failed mkdir is accepted if the folder is there by now, as when another process made
        // it in the meantime.
        if (!QDir().mkdir(folder)
            && !QFileInfo(folder).isDir())
            return false;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QFileInfo(path).isDir();
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error,
                     QFileDevice::Permissions permissions)
{
    const QFileInfo info(path);
    // Folders made for a private file are private too.
    const bool privateFile = permissions && !(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Private means that neither group nor others may read; permissions of 0 do not count and take
    // the ordinary mkpath branch.
    if (privateFile && !QFileInfo::exists(info.absolutePath())) {
        if (!makePrivateFolder(info.absolutePath())) {
            if (error)
                *error = QStringLiteral("Could not create the folder %1").arg(info.absolutePath());
            return false;
        }
    } else if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("Could not create the folder %1").arg(info.absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Set before any byte is written, so the content is never on disk under wider permissions.
    if (permissions)
        file.setPermissions(permissions);
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString setAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    // Two files set aside within the same second would share a name, so the second gets -2, the
    // next -3.
    for (int n = 2; QFile::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    // An empty result tells the caller that the file is still at its old path.
    if (!QFile::rename(path, target))
        return QString();
    // The copy may hold whatever the file held (captured headers, tokens):
    // only its owner reads it, whatever the original's mode was.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

QString featureFolder(const QString& feature)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/MirelTo/") + feature;
    makePrivateFolder(dir);
    return dir;
}

} // namespace mirelto::Files
