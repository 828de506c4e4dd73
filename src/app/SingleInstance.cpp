#include "app/SingleInstance.h"

#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelto {

namespace {

// Whether the process at the other end of a local socket runs as this user.
bool peerIsOwnUser(qintptr descriptor)
{
    ucred cred{};
    socklen_t size = sizeof(cred);
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    return cred.uid == ::getuid();
}

QString folderOf(const QString& name)
{
    return QFileInfo(name).absolutePath();
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(name.isEmpty() ? defaultName() : std::move(name))
{
    // Only the user's own processes may connect.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance()
{
    server_.close();
}

QString SingleInstance::defaultName()
{
    // Whoever can create the socket first receives every hand-over (share
    // links with their keys), so it never lives in a shared folder.
    // The runtime folder as the session gives it; not Qt's stand-in for a
    // missing one, which lies in the shared temporary folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir(runtime).filePath(QStringLiteral("mirelto.instance"));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const QString folder = cache + QStringLiteral("/MirelTo/instance");
    Files::makePrivateFolder(folder);
    // A folder of ours left open by an earlier version is closed; one of
    // anybody else is refused below.
    struct stat st{};
    const QByteArray path = QFile::encodeName(folder);
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        ::chmod(path.constData(), 0700);
    return isPrivateFolder(folder) ? QDir(folder).filePath(QStringLiteral("mirelto.instance")) : QString();
}

bool SingleInstance::isPrivateFolder(const QString& folder, QString* why)
{
    struct stat st{};
    const auto fail = [&](const char* reason) {
        if (why)
            *why = QStringLiteral("%1 %2").arg(folder, QLatin1String(reason));
        return false;
    };
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return fail("does not exist");
    if (!S_ISDIR(st.st_mode))
        return fail("is not a folder");
    if (st.st_uid != ::getuid())
        return fail("belongs to another user");
    if ((st.st_mode & 077) != 0)
        return fail("is open to other users");
    return true;
}

bool SingleInstance::handOver(const QString& name, const QString& message, int timeoutMs)
{
    if (name.isEmpty() || !isPrivateFolder(folderOf(name)))
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsOwnUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    QByteArray data = message.toUtf8().left(maxMessage - 1);
    data.replace('\n', ' ');
    data.append('\n');
    socket.write(data);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The instance closes its end once it has read the line.
    socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    if (name_.isEmpty()) {
        error_ = QStringLiteral("there is no private folder for the instance socket");
        return false;
    }
    QString why;
    if (!isPrivateFolder(folderOf(name_), &why)) {
        error_ = why;
        return false;
    }
    // Qt's listen replaces an existing socket file, so a live instance must
    // be found by asking it first.
    {
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(500)) {
            const bool own = peerIsOwnUser(probe.socketDescriptor());
            probe.abort();
            if (own) {
                error_ = QStringLiteral("another instance is running");
                return false;
            }
        }
    }
    // What is left is a socket of a crashed instance, one another user put
    // in our folder, or nothing.
    QLocalServer::removeServer(name_);
    if (server_.listen(name_))
        return true;
    error_ = server_.errorString();
    return false;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!peerIsOwnUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            QLocalSocket* s = guard.data();
            if (!s->canReadLine()) {
                if (s->bytesAvailable() >= maxMessage)
                    s->abort();
                return;
            }
            const QByteArray line = s->readLine(maxMessage).trimmed();
            s->disconnectFromServer();
            Q_EMIT received(QString::fromUtf8(line));
        });
    }
}

} // namespace mirelto
