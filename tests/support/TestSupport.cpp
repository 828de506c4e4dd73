/*
 * Gives tests loopback ports, child processes with a time limit, and the npm packages for the npm
 * test peers. run() and runServing() share startFed() and collect() and differ in how they wait.
 * npmModules() finds its tools with findProgram() and installs through run(), under a lock file
 * shared by the test processes of one build folder.
 */
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mirelto::test {

// The port is free again on return, since the server closes with the function; 0 means that
// listening failed.
quint16 freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// Binds a socket without ever listening on it, so connections are refused while the port stays
// taken. The static makes this happen once per process: later calls return the same port, or 0 if
// that one attempt failed.
quint16 closedPort()
{
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return quint16(0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd);
            return quint16(0);
        }
        // The socket stays open (and bound) until the process ends.
        return quint16(ntohs(address.sin_port));
    }();
    return port;
}

bool waitForPort(quint16 port, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        // A try lasts up to 200 ms and a failed one is followed by a 50 ms pause, so the last can
        // end a little after timeoutMs.
        if (socket.waitForConnected(200)) {
            socket.abort();
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

namespace {

// Starts the program and hands it its input; false with the reason in `result` when it does not start.
bool startFed(QProcess& process, ProcessResult& result, const QString& program, const QStringList& args,
              const QByteArray& input, const QStringList& extraEnv)
{
    if (!extraEnv.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : extraEnv) {
            // Splits at the first `=`, so `A=b=c` sets A to `b=c`.
            const qsizetype eq = kv.indexOf(QLatin1Char('='));
            env.insert(kv.left(eq), kv.mid(eq + 1));
        }
        process.setProcessEnvironment(env);
    }
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        result.err = process.errorString().toUtf8();
        return false;
    }
    if (!input.isEmpty())
        process.write(input);
    // The program sees the end of its input once the queued bytes are written; without this, one
    // that reads to the end would keep waiting.
    process.closeWriteChannel();
    return true;
}

// Needs result.finished to be set already. A program that ran out of time is killed first, which
// counts as a crash, so its exitCode is -1; what it printed until then is still collected.
void collect(QProcess& process, ProcessResult& result)
{
    if (!result.finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
}

} // namespace

ProcessResult run(const QString& program, const QStringList& args, int timeoutMs, const QByteArray& input,
                  const QStringList& extraEnv)
{
    ProcessResult result;
    QProcess process;
    if (!startFed(process, result, program, args, input, extraEnv))
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    collect(process, result);
    return result;
}

ProcessResult runServing(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs,
                         const QStringList& extraEnv)
{
    ProcessResult result;
    QProcess process;
    if (!startFed(process, result, program, args, input, extraEnv))
        return result;
    // Unlike waitForFinished() in run(), this keeps the event loop going, so a server living in
    // this thread can answer the program.
    result.finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    collect(process, result);
    return result;
}

// Candidates win over the search path, in the order given; the result is empty when nothing is
// found.
QString findProgram(const QString& name, const QStringList& candidates)
{
    for (const QString& c : candidates) {
        QFileInfo info(c);
        if (info.exists() && info.isExecutable())
            return c;
    }
    return QStandardPaths::findExecutable(name);
}

QString nodeProgram()
{
    return findProgram(QStringLiteral("node"), {QStringLiteral("/usr/bin/node")});
}

QString npmModules(QString* why)
{
    const QString npm = findProgram(QStringLiteral("npm"), {QStringLiteral("/usr/bin/npm")});
    if (nodeProgram().isEmpty() || npm.isEmpty()) {
        *why = QStringLiteral("node and npm are needed for the npm test peers; "
                              "install Debian's nodejs and npm packages (scripts/bootstrap.sh does)");
        return {};
    }
    QFile manifestFile(QStringLiteral(MIRELTO_SOURCE_DIR "/tests/support/package.json"));
    if (!manifestFile.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("tests/support/package.json is missing");
        return {};
    }
    const QByteArray manifest = manifestFile.readAll();
    const QByteArray stamp = QCryptographicHash::hash(manifest, QCryptographicHash::Sha256).toHex();

    const QString prefix = QStringLiteral(MIRELTO_BINARY_DIR "/npm");
    const QString modules = prefix + QStringLiteral("/node_modules");
    QDir().mkpath(prefix);
    QLockFile lock(prefix + QStringLiteral("/install.lock"));
    // 0 turns off the age check, whose default of 30 s would let a waiting process take the lock
    // from a longer install. The 300 s wait below outlasts the 280 s that npm gets.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(300000)) {
        *why = QStringLiteral("another test kept the npm install lock for 5 minutes");
        return {};
    }
    QFile stampFile(prefix + QStringLiteral("/installed.sha256"));
    // Checked under the lock, so a process that waited finds the install another one has just
    // finished and returns without running npm.
    if (stampFile.open(QIODevice::ReadOnly) && stampFile.readAll() == stamp && QFileInfo::exists(modules))
        return modules;
    stampFile.close();

    QFile copy(prefix + QStringLiteral("/package.json"));
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(manifest) != manifest.size()) {
        *why = QStringLiteral("could not write ") + copy.fileName();
        return {};
    }
    copy.close();
    const ProcessResult r = run(npm,
                                {QStringLiteral("install"), QStringLiteral("--prefix"), prefix,
                                 QStringLiteral("--no-audit"), QStringLiteral("--no-fund"),
                                 QStringLiteral("--no-package-lock")},
                                280000);
    if (!r.finished || r.exitCode != 0) {
        *why = QStringLiteral("npm install of tests/support/package.json failed: ") + QString::fromUtf8(r.err + r.out);
        return {};
    }
    // Reached only after npm succeeded, so a first install that fails leaves no stamp and the next
    // call tries again.
    if (stampFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        stampFile.write(stamp);
    return modules;
}

} // namespace mirelto::test
