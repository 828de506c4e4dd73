/*
 * Turns a rendered card image into PNG bytes and delivers them to the clipboard, to a file the
 * user picks, or to an owner-only folder for sharing. copy(), save() and share() each call png()
 * first and stop on an empty result, so a failed encoding leaves the clipboard and the disk
 * untouched. save() and share() report through Outcome, where cancelling the dialog is neither
 * success nor error, while copy() returns a plain bool. share() runs checkFolder() before it
 * writes, and changes the clipboard only after the write has succeeded.
 */
#include "share/ShareRenderer.h"

#include "localisation/L10n.h"
#include "platform/FilePanels.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

namespace mirelto::ShareRenderer {

namespace {

// In octal these are 0600 for a file and 0700 for the folder, which needs the execute bit to be
// entered.
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerFolder = ownerOnly | QFileDevice::ExeOwner;

Outcome failed(const QString& error)
{
    Outcome out;
    out.error = error;
    return out;
}

QString couldNotWrite(const QString& path, const QString& why)
{
    return L10n::tr(L10nText::of("Could not write {1}: {2}", path, why),
                    L10nText::of("Не удалось записать {1}: {2}", path, why));
}

// The share folder made or checked: a real folder of this user, owner-only.
QString checkFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // The link test comes first because exists() and isDir() follow links: a link to a real folder
    // would pass as a folder, and a dangling one would look like a missing path.
    if (info.isSymLink())
        return L10n::tr(L10nText::of("The share folder {1} is a link; nothing was written.", folder),
                        L10nText::of("Папка для отправки {1} — ссылка; ничего не записано.", folder));
    if (!info.exists()) {
        // mkpath() makes only the parents and accepts existing ones; mkdir() makes the last level
        // and fails if something is already there.
        if (!QDir().mkpath(QFileInfo(folder).absolutePath()) || !QDir().mkdir(folder))
            return couldNotWrite(folder, L10n::tr("the folder could not be created", "папку не удалось создать"));
    } else if (!info.isDir()) {
        return couldNotWrite(folder, L10n::tr("it is not a folder", "это не папка"));
    } else if (info.ownerId() != ::geteuid()) {
        return couldNotWrite(folder, L10n::tr("the folder belongs to another user", "папка принадлежит другому пользователю"));
    }
    // Runs for an existing folder too, so wider permissions are narrowed on each share. The owner
    // test above has to pass first.
    if (!QFile::setPermissions(folder, ownerFolder))
        return couldNotWrite(folder, L10n::tr("its permissions could not be set", "не удалось задать права"));
    // An empty string means the folder can be used; share() shows any other text as the error.
    return {};
}

} // namespace

QByteArray png(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

bool copy(const QImage& image)
{
    const QByteArray bytes = png(image);
    if (bytes.isEmpty())
        return false;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytes);
    data->setImageData(image);
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

Outcome save(const QImage& image, const QString& name)
{
    const QByteArray bytes = png(image);
    if (bytes.isEmpty())
        return failed(L10n::tr("The image could not be encoded as PNG.", "Изображение не удалось сохранить в PNG."));
    FilePanels::Save request;
    request.title = L10n::tr("Save image", "Сохранить изображение");
    request.proposedName = name;
    request.filters = {L10n::tr("PNG image (*.png)", "Изображение PNG (*.png)")};
    request.defaultSuffix = QStringLiteral("png");
    const QString path = FilePanels::shared().save(request);
    if (path.isEmpty()) {
        Outcome out;
        out.cancelled = true;
        return out;
    }
    QString error;
    if (!Files::writeAtomically(path, bytes, &error))
        return failed(couldNotWrite(path, error));
    Outcome out;
    out.ok = true;
    out.path = path;
    return out;
}

QString shareFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The variable is used only when it names an existing folder.
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(base).filePath(QString::fromLatin1(shareFolderName));
}

Outcome share(const QImage& image, const QString& name, const QString& folder)
{
    const QByteArray bytes = png(image);
    if (bytes.isEmpty())
        return failed(L10n::tr("The image could not be encoded as PNG.", "Изображение не удалось сохранить в PNG."));
    if (const QString problem = checkFolder(folder); !problem.isEmpty())
        return failed(problem);
    // The name has to be a plain file name, because filePath() returns an absolute path unchanged
    // and would leave the folder.
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo(path).isSymLink())
        return failed(L10n::tr(L10nText::of("{1} is a link; nothing was written.", path),
                               L10nText::of("{1} — ссылка; ничего не записано.", path)));
    QString error;
    if (!Files::writeAtomically(path, bytes, &error, ownerOnly))
        return failed(couldNotWrite(path, error));
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    QGuiApplication::clipboard()->setMimeData(data);
    FilePanels::shared().reveal(folder);
    Outcome out;
    out.ok = true;
    out.path = path;
    return out;
}

} // namespace mirelto::ShareRenderer
