/*
 * Runs real PostgreSQL, Redis and Secret Service processes as children of the test process, each
 * with its own temporary folder. A start() finds the installed programs, launches them and returns
 * true only after a check that the service is there; when it returns false, error_ says why. The
 * psql, redis-cli and secret-tool helpers are separate short-lived processes that use the port,
 * password or bus address start() stored, so callers need a successful start() first. The
 * destructors call stop(), which ends the children through stopProcess() and may follow an
 * explicit stop().
 */
#include "support/Services.h"

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelto::test {

namespace {

// A UUID without braces has 36 characters; dropping its four hyphens leaves 32 hex digits. Such a
// password can stand between single quotes in SQL and on one line of the password file without
// escaping.
QString randomSecret()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-'));
}

// Sends `signal`, waits up to 10 seconds, then kills outright and waits up to 3 more. It takes the
// owner's pointer by reference and leaves it null, so a second call returns at once.
void stopProcess(std::unique_ptr<QProcess>& p, int signal = SIGTERM)
{
    if (!p)
        return;
    // processId() is 0 for a process that is not running, and kill() on 0 would signal the tests'
    // own process group.
    if (p->state() != QProcess::NotRunning) {
        ::kill(pid_t(p->processId()), signal);
        if (!p->waitForFinished(10000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    p.reset();
}

// Reading takes the text out of QProcess's buffer, hence the const_cast; a second call returns
// only what has come in since.
QString describe(const QProcess& p)
{
    return QString::fromLocal8Bit(const_cast<QProcess&>(p).readAllStandardError()).trimmed();
}

} // namespace

// PostgreSQL

PostgresServer::PostgresServer(Options options) : options_(std::move(options))
{
    const QString versioned = QStringLiteral("/usr/lib/postgresql");
    // The folder names are compared as text in reverse order, so of 14 and 16 the folder 16 is
    // tried first. A folder without bin/postgres is passed over, and if none has it binDir_ stays
    // empty, which start() reports.
    for (const QString& v : QDir(versioned).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        if (QFile::exists(versioned + QLatin1Char('/') + v + QStringLiteral("/bin/postgres"))) {
            binDir_ = versioned + QLatin1Char('/') + v + QStringLiteral("/bin");
            break;
        }
    }
}

PostgresServer::~PostgresServer() { stop(); }

// Must be called before the process starts and after start() has settled asPostgresUser_ and the
// ids. Both initdb and the server go through it, so the data folder belongs to the user that later
// serves it.
void PostgresServer::prepare(QProcess& process) const
{
    if (!asPostgresUser_)
        return;
    const uid_t uid = uid_;
    const gid_t gid = gid_;
    // PostgreSQL refuses to run as root; drop to its system user in the child.
    process.setChildProcessModifier([uid, gid] {
        // The group changes first: once setuid() has given up root, setgid() is no longer
        // permitted. _exit() leaves the forked child without running exit handlers inherited from
        // the test process.
        if (setgid(gid) != 0 || setuid(uid) != 0)
            _exit(127);
    });
}

// The steps build on each other: user ids, password file, certificate, initdb, server, login
// check. initdb refuses a data folder that has content, so an object starts successfully only
// once; a later server needs a new object.
bool PostgresServer::start()
{
    if (binDir_.isEmpty()) {
        error_ = QStringLiteral("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/postgres); run scripts/bootstrap.sh");
        return false;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("Could not create a temporary folder for PostgreSQL");
        return false;
    }
    asPostgresUser_ = geteuid() == 0;
    // References to the members, so the ids looked up below are the ones prepare() and handOver
    // use afterwards.
    uid_t& uid = uid_;
    gid_t& gid = gid_;
    if (asPostgresUser_) {
        const passwd* pw = getpwnam("postgres");
        if (!pw) {
            error_ = QStringLiteral("Running as root, but there is no postgres system user to run PostgreSQL as");
            return false;
        }
        uid = pw->pw_uid;
        gid = pw->pw_gid;
        // QTemporaryDir creates its folder for the owner alone, so without this the postgres user
        // could not enter it.
        if (chown(dir_.path().toLocal8Bit().constData(), uid, gid) != 0) {
            error_ = QStringLiteral("Could not hand the temporary folder to the postgres user");
            return false;
        }
    }
    // The owner changes only when the tests run as root; otherwise the files already belong to the
    // user that runs the server. The mode is set either way.
    auto handOver = [this](const QString& path, mode_t mode) {
        if (asPostgresUser_)
            (void)chown(path.toLocal8Bit().constData(), uid_, gid_);
        chmod(path.toLocal8Bit().constData(), mode);
    };

    password_ = randomSecret();
    const QString pwfile = dir_.filePath(QStringLiteral("pw"));
    {
        // The inner block closes the file, and so flushes it, before initdb reads it.
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly) || f.write(password_.toUtf8() + '\n') < 0) {
            error_ = QStringLiteral("Could not write the password file");
            return false;
        }
    }
    handOver(pwfile, 0600);

    // The server reads its certificate and key as its own user, the key 0600.
    if (!options_.certFile.isEmpty()) {
        const QString cert = dir_.filePath(QStringLiteral("server.crt"));
        const QString key = dir_.filePath(QStringLiteral("server.key"));
        // Copies are used so that owner and mode can change without touching the caller's files.
        // QFile::copy() does not overwrite, so an existing target counts as a failure.
        if (!QFile::copy(options_.certFile, cert) || !QFile::copy(options_.keyFile, key)) {
            error_ = QStringLiteral("Could not copy the server certificate");
            return false;
        }
        handOver(cert, 0644);
        handOver(key, 0600);
    }

    const QString data = dir_.filePath(QStringLiteral("data"));
    QProcess init;
    prepare(init);
    // --pwfile gives the superuser its password without showing it on the command line. Trust
    // applies to the Unix socket only; TCP logins use the method from the options.
    init.start(binDir_ + QStringLiteral("/initdb"),
        {QStringLiteral("-D"), data, QStringLiteral("-U"), user(), QStringLiteral("--pwfile=") + pwfile,
         QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=") + options_.auth,
         QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"), QStringLiteral("--no-sync")});
    // exitCode() means something only after a normal exit, so a crash is checked for separately.
    if (!init.waitForFinished(180000) || init.exitStatus() != QProcess::NormalExit || init.exitCode() != 0) {
        error_ = QStringLiteral("initdb failed: ")
            + QString::fromLocal8Bit(init.readAllStandardError() + init.readAllStandardOutput()).trimmed();
        return false;
    }

    // A port that was free when asked can be taken before the server binds
    // it, and then another server answers on it: only our own server's
    // "ready" counts, and a lost port is tried again with another.
    Serve served = Serve::ended;
    // Makes at most five attempts, and only Serve::ended leads to another. With firstPort 6000 the
    // first attempt uses 6000 and the other four ask freePort(); with 0 all five ask freePort().
    for (int attempt = 0; attempt < 5 && served == Serve::ended; ++attempt)
        served = serve(attempt == 0 && options_.firstPort ? options_.firstPort : freePort());
    if (served != Serve::ready)
        return false;
    // pg_isready as a second witness that logins are taken.
    const QStringList ready{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port_),
                            QStringLiteral("-t"), QStringLiteral("1")};
    QElapsedTimer waited;
    waited.start();
    while (run(binDir_ + QStringLiteral("/pg_isready"), ready, 5000).exitCode != 0) {
        if (waited.elapsed() > 30000 || process_->state() != QProcess::Running) {
            // The message is put together before stop(), which resets process_ and would leave
            // nothing to describe.
            error_ = QStringLiteral("PostgreSQL on port %1 never took logins: %2").arg(port_).arg(describe(*process_));
            stop();
            return false;
        }
        QThread::msleep(50);
    }

    if (options_.auth == QStringLiteral("md5")) {
        bool ok = false;
        // SET lasts for one session, so both statements go in one psql call and ALTER ROLE stores
        // the hash under the new setting. The socket's trust rule lets this login through whatever
        // form the password is stored in.
        const QByteArray out = psqlLocal(QStringLiteral("SET password_encryption = 'md5'; ALTER ROLE %1 PASSWORD '%2'")
                                             .arg(user(), password_), &ok);
        if (!ok) {
            error_ = QStringLiteral("Could not store the password as MD5: ") + QString::fromLocal8Bit(out);
            stop();
            return false;
        }
    }
    return true;
}

// One attempt on one port. `ready` means our own process reported ready, `ended` that it exited
// before that, and `failed` that it could not be launched or was not ready after 90 seconds. The
// caller retries only `ended`.
PostgresServer::Serve PostgresServer::serve(quint16 port)
{
    const QString data = dir_.filePath(QStringLiteral("data"));
    const QString pidFile = data + QStringLiteral("/postmaster.pid");
    port_ = port;
    // The socket goes into the temporary folder through -k, where psqlLocal() looks for it. The
    // three settings turned off give up crash durability for speed, which is fine for data that is
    // thrown away.
    QStringList serve =
        {QStringLiteral("-D"), data, QStringLiteral("-p"), QString::number(port_), QStringLiteral("-k"), dir_.path(),
         QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"), QStringLiteral("-c"), QStringLiteral("fsync=off"),
         QStringLiteral("-c"), QStringLiteral("full_page_writes=off"), QStringLiteral("-c"), QStringLiteral("synchronous_commit=off")};
    if (!options_.certFile.isEmpty())
        serve << QStringLiteral("-c") << QStringLiteral("ssl=on") << QStringLiteral("-c")
              << QStringLiteral("ssl_cert_file=") + dir_.filePath(QStringLiteral("server.crt")) << QStringLiteral("-c")
              << QStringLiteral("ssl_key_file=") + dir_.filePath(QStringLiteral("server.key"));
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    prepare(*process_);
    process_->start(binDir_ + QStringLiteral("/postgres"), serve);
    if (!process_->waitForStarted(10000)) {
        error_ = QStringLiteral("PostgreSQL did not start: ") + process_->errorString();
        return Serve::failed;
    }
    // postmaster.pid: line 1 the pid, line 4 the port, line 8 the status.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 90000) {
        if (process_->state() != QProcess::Running) {
            // The output has to be read before reset() destroys the process that holds it.
            const QString log = QString::fromLocal8Bit(process_->readAll());
            process_.reset();
            error_ = QStringLiteral("PostgreSQL on port %1 ended: %2").arg(port_).arg(log.trimmed());
            // Taken before the server could bind it: another port, then.
            return Serve::ended;
        }
        QFile f(pidFile);
        if (f.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = f.readAll().split('\n');
            if (lines.size() > 7 && lines[0].trimmed().toLongLong() == process_->processId()
                && lines[3].trimmed().toUInt() == port_ && lines[7].trimmed() == "ready")
                return Serve::ready;
        }
        // Serves as the pause between polls, returns early if the server exits, and lets QProcess
        // update state() without an event loop.
        process_->waitForFinished(50);
    }
    error_ = QStringLiteral("PostgreSQL did not become ready on port %1: %2").arg(port_).arg(describe(*process_));
    stop();
    return Serve::failed;
}

void PostgresServer::stop()
{
    // SIGINT is PostgreSQL's fast shutdown.
    stopProcess(process_, SIGINT);
}

// -X skips the user's psqlrc, and -A with -t leaves bare values without alignment or headers. The
// password travels in the environment, not in the arguments. PGSSLMODE=disable keeps this
// connection plain even when the server has a certificate. On failure the result is psql's error
// text instead of its output, so check `ok` before using it as data.
QByteArray PostgresServer::psqlWith(const QStringList& connection, const QString& sql, bool* ok) const
{
    const ProcessResult r = run(binDir_ + QStringLiteral("/psql"),
        connection + QStringList {QStringLiteral("-p"), QString::number(port_), QStringLiteral("-U"), user(),
         QStringLiteral("-d"), database(), QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"),
         QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql},
        60000, {}, {QStringLiteral("PGPASSWORD=") + password_, QStringLiteral("PGCONNECT_TIMEOUT=10"),
                    QStringLiteral("PGSSLMODE=disable")});
    if (ok)
        *ok = r.exitCode == 0;
    return r.exitCode == 0 ? r.out : r.err;
}

QByteArray PostgresServer::psql(const QString& sql, bool* ok) const
{
    return psqlWith({QStringLiteral("-h"), QStringLiteral("127.0.0.1")}, sql, ok);
}

QByteArray PostgresServer::psqlLocal(const QString& sql, bool* ok) const
{
    // psql takes a host that begins with a slash as the folder of a Unix socket, here the one
    // given to the server with -k.
    return psqlWith({QStringLiteral("-h"), dir_.path()}, sql, ok);
}

// Redis

RedisServer::RedisServer(QString password)
    : password_(std::move(password))
{
}

RedisServer::RedisServer(QString password, QString certFile, QString keyFile)
    : password_(std::move(password))
    , certFile_(std::move(certFile))
    , keyFile_(std::move(keyFile))
{
}

RedisServer::~RedisServer() { stop(); }

bool RedisServer::start()
{
    const QString program = findProgram(QStringLiteral("redis-server"), {QStringLiteral("/usr/bin/redis-server")});
    if (program.isEmpty()) {
        error_ = QStringLiteral("redis-server is not installed; run scripts/bootstrap.sh");
        return false;
    }
    port_ = freePort();
    // Without daemonizing, the server stays the direct child that process_ watches and stop()
    // signals.
    QStringList args = {QStringLiteral("--port"), QString::number(port_), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("--save"), QString(), QStringLiteral("--appendonly"), QStringLiteral("no"),
                        QStringLiteral("--dir"), dir_.path(), QStringLiteral("--daemonize"), QStringLiteral("no"),
                        QStringLiteral("--protected-mode"), QStringLiteral("yes")};
    if (!password_.isEmpty())
        args << QStringLiteral("--requirepass") << password_;
    if (!certFile_.isEmpty()) {
        // The TLS port comes in addition to the plain one, which cli() keeps using. Without a
        // certificate tlsPort_ stays 0, and the wait for it below is skipped.
        tlsPort_ = freePort();
        args << QStringLiteral("--tls-port") << QString::number(tlsPort_) << QStringLiteral("--tls-cert-file") << certFile_
             << QStringLiteral("--tls-key-file") << keyFile_ << QStringLiteral("--tls-auth-clients") << QStringLiteral("no");
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(program, args);
    if (!process_->waitForStarted(10000) || !waitForPort(port_, 20000) || (tlsPort_ && !waitForPort(tlsPort_, 20000))) {
        error_ = QStringLiteral("Redis did not start on port %1: %2").arg(port_).arg(QString::fromLocal8Bit(process_->readAll()));
        stop();
        return false;
    }
    return true;
}

void RedisServer::stop() { stopProcess(process_); }

// The password goes through REDISCLI_AUTH so that it stays out of the arguments. Standard output
// is returned on failure too; `ok` reflects only the exit code.
QByteArray RedisServer::cli(const QStringList& command, bool* ok) const
{
    QStringList args = {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port_)};
    QStringList env;
    if (!password_.isEmpty())
        env << QStringLiteral("REDISCLI_AUTH=") + password_;
    const ProcessResult r = run(QStringLiteral("redis-cli"), args + command, 20000, {}, env);
    if (ok)
        *ok = r.exitCode == 0;
    return r.out;
}

// Secret Service

PrivateSecretService::PrivateSecretService() = default;
PrivateSecretService::~PrivateSecretService() { stop(); }

// The bus has to come first, because the keyring daemon needs its address in the environment. The
// daemon then has to own its name on the bus before this process is pointed there.
bool PrivateSecretService::start()
{
    const QString dbus = findProgram(QStringLiteral("dbus-daemon"), {QStringLiteral("/usr/bin/dbus-daemon")});
    const QString keyring = findProgram(QStringLiteral("gnome-keyring-daemon"), {QStringLiteral("/usr/bin/gnome-keyring-daemon")});
    if (dbus.isEmpty() || keyring.isEmpty()) {
        error_ = QStringLiteral("dbus-daemon or gnome-keyring-daemon is missing; run scripts/bootstrap.sh");
        return false;
    }
    const QString home = dir_.path();
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // The XDG rules ask for a runtime folder that only its owner can access.
    chmod(runtime.toLocal8Bit().constData(), 0700);

    bus_ = std::make_unique<QProcess>();
    // --print-address=1 writes the address to standard output, which stays apart from error text
    // because the channels are not merged.
    bus_->start(dbus, {QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"), QStringLiteral("--nofork"),
                       QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                       QStringLiteral("--address=unix:path=") + home + QStringLiteral("/bus")});
    if (!bus_->waitForStarted(10000)) {
        error_ = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (!bus_->canReadLine() && timer.elapsed() < 10000)
        bus_->waitForReadyRead(200);
    // The printed address is kept instead of the one passed in, since the daemon may add to it,
    // such as a guid.
    address_ = QString::fromUtf8(bus_->readLine()).trimmed();
    if (address_.isEmpty()) {
        error_ = QStringLiteral("dbus-daemon gave no address: ") + describe(*bus_);
        stop();
        return false;
    }

    // Home, data, config and runtime folders all move into the temporary folder, so the keyring
    // files of the user running the tests are not touched.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    env.remove(QStringLiteral("DISPLAY"));
    keyring_ = std::make_unique<QProcess>();
    keyring_->setProcessEnvironment(env);
    keyring_->start(keyring, {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"), QStringLiteral("--unlock")});
    if (!keyring_->waitForStarted(10000)) {
        error_ = QStringLiteral("gnome-keyring-daemon did not start");
        stop();
        return false;
    }
    // --unlock reads the login keyring's password from standard input.
    keyring_->write("mirelto-test\n");
    keyring_->waitForBytesWritten(5000);
    // Closing the channel sends end of input, which tells the daemon that the password is
    // complete.
    keyring_->closeWriteChannel();

    // Qt keeps connections under process-wide names; the object's address keeps two live services
    // apart.
    const QString connName = QStringLiteral("mirelto-test-secrets-") + QString::number(quintptr(this));
    bool registered = false;
    {
        // The inner block destroys this QDBusConnection before disconnectFromBus(), as Qt closes
        // the connection only once no object refers to it.
        QDBusConnection conn = QDBusConnection::connectToBus(address_, connName);
        timer.restart();
        while (conn.isConnected() && timer.elapsed() < 15000) {
            // A started process is not yet a usable service; owning this name shows that clients
            // can reach it. The check repeats every 50 ms for up to 15 seconds and ends early if
            // the bus connection drops.
            if (conn.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
                registered = true;
                break;
            }
            QThread::msleep(50);
        }
    }
    QDBusConnection::disconnectFromBus(connName);
    if (!registered) {
        error_ = QStringLiteral("gnome-keyring-daemon did not register org.freedesktop.secrets: ") + describe(*keyring_);
        stop();
        return false;
    }
    // Set last, so a failed start leaves this process's environment as it was.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    return true;
}

// Uses a short-lived connection to address_, so it depends on start() but not on the process's
// environment variable.
bool PrivateSecretService::lock()
{
    const QString connName = QStringLiteral("mirelto-test-lock-") + QString::number(quintptr(this));
    bool locked = false;
    {
        QDBusConnection conn = QDBusConnection::connectToBus(address_, connName);
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
        call << QVariant::fromValue(QList<QDBusObjectPath>{
            QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
        const QDBusMessage reply = conn.call(call, QDBus::Block, 10000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // Lock answers with the collections locked at once and a prompt path for the rest. An
            // empty list means that nothing was locked without a prompt, which counts as failure
            // here.
            const auto paths = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().first());
            locked = !paths.isEmpty();
        }
        if (!locked)
            error_ = QStringLiteral("the login collection did not lock: ") + reply.errorMessage();
    }
    QDBusConnection::disconnectFromBus(connName);
    return locked;
}

// Passes the private address explicitly, so the tool reaches this bus whatever the process's own
// environment says.
QByteArray PrivateSecretService::secretTool(const QStringList& args, bool* ok, const QByteArray& input) const
{
    const ProcessResult r = run(findProgram(QStringLiteral("secret-tool")), args, 20000, input,
                                {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + address_});
    if (ok)
        *ok = r.finished && r.exitCode == 0;
    return r.out;
}

void PrivateSecretService::stop()
{
    // The keyring daemon is a client of the bus, so it ends first while its connection still
    // stands.
    stopProcess(keyring_);
    stopProcess(bus_);
}

} // namespace mirelto::test
