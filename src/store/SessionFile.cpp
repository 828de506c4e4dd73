/*
 * Moves sessions between files and an AppStore. Both ways of loading read the whole file first,
 * and read failures go straight to the store's session error. One then loads at once and returns
 * the outcome, while the other hands the bytes over and learns of an error through a callback.
 * Saving asks the store for its bytes before the path is touched, and a successful write clears
 * the session error.
 */
#include "store/SessionFile.h"

#include "localisation/L10n.h"
#include "platform/Files.h"
#include "store/AppStore.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace mirelto::SessionFile {

const QString& type()
{
    static const QString name = QStringLiteral("application/x-mirelto-session");
    return name;
}

namespace {

// Far beyond a full journal of ordinary messages; a larger file is refused
// before it is read.
constexpr qint64 maxSessionBytes = qint64(1) << 30;

std::optional<QByteArray> readAll(AppStore& store, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        store.setSessionError(file.errorString());
        return std::nullopt;
    }
    const qint64 size = file.size();
    if (size > maxSessionBytes) {
        // Shifting by 20 gives whole mebibytes, rounded down; the limit shows as 1024.
        const QString mb = QString::number(size >> 20);
        const QString most = QString::number(maxSessionBytes >> 20);
        store.setSessionError(L10n::tr(L10nText::of("The session file is too large to open ({1} MB; at most {2} MB).", mb, most),
                                       L10nText::of("Файл сессии слишком велик ({1} МБ; не больше {2} МБ).", mb, most)));
        return std::nullopt;
    }
    // With room behind the text, so the parser reads it where it lies
    // instead of holding a second copy.
    QByteArray bytes;
    // Reserving comes before resizing so that the 64 spare bytes belong to the same allocation.
    bytes.reserve(qsizetype(size) + 64);
    bytes.resize(qsizetype(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        // A read may return less than asked, hence the loop. Zero or a negative count ends it, and
        // file.error() below tells a failure from a file that turned out shorter, whose buffer is
        // then trimmed to what arrived.
        if (n <= 0)
            break;
        got += n;
    }
    if (file.error() != QFileDevice::NoError) {
        store.setSessionError(file.errorString());
        return std::nullopt;
    }
    bytes.resize(qsizetype(got));
    return bytes;
}

QString openError(const QString& error)
{
    return L10n::tr(L10nText::of("Could not open the session: {1}", error),
                    L10nText::of("Не удалось открыть сессию: {1}", error));
}

} // namespace

bool open(AppStore& store, const QString& path)
{
    const std::optional<QByteArray> bytes = readAll(store, path);
    if (!bytes)
        return false;
    if (const std::optional<QString> error = store.loadSession(*bytes, QFileInfo(path).fileName())) {
        store.setSessionError(openError(*error));
        return false;
    }
    return true;
}

bool begin(AppStore& store, const QString& path)
{
    std::optional<QByteArray> bytes = readAll(store, path);
    if (!bytes)
        return false;
    // The callback may run after the store is gone; the QPointer is then null and the error is
    // dropped.
    QPointer<AppStore> guard(&store);
    store.beginLoadSession(std::move(*bytes), QFileInfo(path).fileName(), [guard](const std::optional<QString>& error) {
        if (guard && error)
            guard->setSessionError(openError(*error));
    });
    // True means only that the file was read and loading was started. A later load error reaches
    // the session error alone.
    return true;
}

bool write(AppStore& store, const QString& path, const QByteArray& bytes)
{
    QString error;
    // Captured headers and bodies: readable by their owner only.
    if (!Files::writeAtomically(path, bytes, &error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        store.setSessionError(error);
        return false;
    }
    // An earlier failure no longer describes the session.
    store.setSessionError(QString());
    return true;
}

bool save(AppStore& store, const QString& path)
{
    const std::optional<QByteArray> bytes = store.sessionData();
    // Returns without setting a session error here, and leaves the file at the path as it was.
    if (!bytes)
        return false;
    return write(store, path, *bytes);
}

QString proposedName(const AppStore& store, const QDateTime& now)
{
    QString app = QStringLiteral("session");
    if (const std::optional<Device> focus = store.focusDevice()) {
        app = focus->app;
        app.replace(u' ', u'_');
        // An app names itself; its name must not lead the file into another folder.
        app.replace(u'/', u'_');
        app.replace(QChar(0), u'_');
    }
    // The first 19 characters hold date and time to the second, without the trailing Z. Colons,
    // which Windows forbids in file names, become hyphens: 10:20:30 turns into 10-20-30.
    QString stamp = now.toUTC().toString(Qt::ISODate).left(19);
    stamp.replace(u':', u'-');
    return app + u'-' + stamp + u'.' + QLatin1String(suffix);
}

} // namespace mirelto::SessionFile
