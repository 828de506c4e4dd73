/*
 * Runs the Python peer script as a child process and takes its port from the first line it prints,
 * "PORT " and a number. waitForLine then reads on through the same output, and the destructor
 * kills the child if it still runs. When the start fails, the port stays zero and error_ says why.
 */
#include "DBPeer.h"

#include <QElapsedTimer>

#include <signal.h>

namespace mirelto::test {

DBPeer::DBPeer(const QString& scenario, const QStringList& args) : process_(std::make_unique<QProcess>())
{
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(QStringLiteral("/usr/bin/python3"),
                    QStringList {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/db/peers/db_peer.py"), scenario} + args);
    if (!process_->waitForStarted(10000)) {
        error_ = QStringLiteral("python3 did not start: ") + process_->errorString();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // Waiting in steps of 100 ms lets a peer that exits early end the loop long before the 30 s
    // limit.
    while (!process_->canReadLine() && timer.elapsed() < 30000 && process_->state() == QProcess::Running)
        process_->waitForReadyRead(100);
    const QByteArray line = process_->readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        error_ = QStringLiteral("the peer gave no port: ") + QString::fromUtf8(line + process_->readAllStandardError());
        return;
    }
    port_ = quint16(line.mid(5).toUInt());
}

QString DBPeer::waitForLine(const QString& prefix, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        while (process_->canReadLine()) {
            // Lines that do not match are consumed too, so a later call cannot find them.
            const QString line = QString::fromUtf8(process_->readLine()).trimmed();
            if (line.startsWith(prefix))
                return line;
        }
        if (timer.elapsed() > timeoutMs || process_->state() != QProcess::Running)
            return {};
        process_->waitForReadyRead(100);
    }
}

DBPeer::~DBPeer()
{
    if (process_->state() != QProcess::NotRunning) {
        ::kill(pid_t(process_->processId()), SIGKILL);
        process_->waitForFinished(5000);
    }
}

} // namespace mirelto::test
