#pragma once

#include <QProcess>
#include <QString>

#include <signal.h>

namespace mirelto::test {

// tests/support/stream_peer.py on a port of its own: answers that may never
// end, at a rate in MB/s (0: as fast as loopback goes). Stopped by its pid.
class StreamPeer {
public:
    explicit StreamPeer(double megabytesPerSecond = 0)
    {
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/support/stream_peer.py"),
                        QString::number(megabytesPerSecond)});
        if (!process_.waitForStarted(10000))
            return;
        for (int i = 0; i < 300 && !process_.canReadLine() && process_.state() == QProcess::Running; ++i)
            process_.waitForReadyRead(100);
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT "))
            port_ = quint16(line.mid(5).toUInt());
    }
    ~StreamPeer()
    {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(pid_t(process_.processId()), SIGKILL);
            process_.waitForFinished(5000);
        }
    }
    StreamPeer(const StreamPeer&) = delete;
    StreamPeer& operator=(const StreamPeer&) = delete;

    bool started() const { return port_ != 0; }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }

private:
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace mirelto::test
