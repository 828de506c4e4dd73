#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <unistd.h>

namespace mirelto {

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
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("mirelto.instance"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("mirelto-%1.instance").arg(::getuid()));
}

bool SingleInstance::handOver(const QString& name, const QString& message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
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
    // Qt's listen replaces an existing socket file, so a live instance must
    // be found by asking it first.
    {
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(500)) {
            probe.abort();
            error_ = QStringLiteral("another instance is running");
            return false;
        }
    }
    // What is left is a socket of a crashed instance, or nothing.
    QLocalServer::removeServer(name_);
    if (server_.listen(name_))
        return true;
    error_ = server_.errorString();
    return false;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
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
