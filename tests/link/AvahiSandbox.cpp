/*
 * Runs a private D-Bus daemon and a real avahi-daemon for the tests and reads back what is
 * advertised. startBus() makes the namespace and the bus, and startDaemon() has to come after it
 * because it enters that namespace and connects to that bus. browse() and startTool() run Avahi's
 * client programs with the same environment, and waitForService() polls browse(). A failed start
 * returns false and leaves its reason in error_. The destructor ends the processes before it
 * removes the namespace and the socket they use.
 */
#include "AvahiSandbox.h"

#include "LinkPeer.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace mirelto::test {

namespace {

QString unescapeAvahi(const QString& text)
{
    // avahi-browse -p writes unusual characters as a backslash and three
    // decimal digits ("\032" for a space).
    QByteArray utf8 = text.toUtf8();
    // Collected as bytes, because one character may be spread over several escapes: "\195\169"
    // becomes the bytes C3 A9, which fromUtf8() then reads as one é.
    QByteArray out;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // The bound makes sure that three characters follow; a backslash closer to the end is
        // copied as it stands.
        if (utf8[i] == '\\' && i + 3 < utf8.size()) {
            bool ok = false;
            const int code = utf8.mid(i + 1, 3).toInt(&ok);
            // Text that is no number, or a value such as 999 that does not fit a byte, leaves the
            // backslash an ordinary character.
            if (ok && code < 256) {
                out.append(char(code));
                // Together with the loop's own step this passes the backslash and its three
                // digits.
                i += 3;
                continue;
            }
        }
        out.append(utf8[i]);
    }
    return QString::fromUtf8(out);
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    // A partial write counts as failure. The file is closed on return, so its content is flushed
    // before a daemon is started on it.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

// The process id keeps test programs that run at the same time from sharing a namespace.
AvahiSandbox::AvahiSandbox() : namespace_(QStringLiteral("mirelto-avahi-%1").arg(getpid())) {}

AvahiSandbox::~AvahiSandbox()
{
    // Tools go first, as they are clients of the daemon and the bus. Each is asked to end, killed
    // after three seconds if it has not, and waited for so that no QProcess is destroyed while
    // running.
    for (auto& tool : tools_) {
        tool->terminate();
        if (!tool->waitForFinished(3000))
            tool->kill();
        tool->waitForFinished(3000);
    }
    // The daemon ends before the bus it is connected to. Either pointer is null if its start was
    // never reached, and daemon_ also after stopDaemon().
    for (QProcess* p : {daemon_.get(), bus_.get()}) {
        if (!p)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    // Stays false when startBus() failed before making the namespace, so there is nothing to
    // delete.
    if (namespaceMade_)
        ip({QStringLiteral("netns"), QStringLiteral("delete"), namespace_});
    QFile::remove(linkSystemBusPath());
}

QString AvahiSandbox::busAddress() const
{
    return QStringLiteral("unix:path=") + linkSystemBusPath();
}

QProcessEnvironment AvahiSandbox::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // D-Bus clients look for the system bus at this address first, which sends the child processes
    // to the private one; the rest of the environment is inherited.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress());
    return env;
}

bool AvahiSandbox::ip(const QStringList& args)
{
    const ProcessResult r = run(QStringLiteral("ip"), args, 15000);
    if (!r.finished || r.exitCode != 0) {
        // Holds the latest failure only; startBus() puts its own explanation in front of it.
        error_ = QStringLiteral("ip %1 failed: %2").arg(args.join(' '), QString::fromLocal8Bit(r.err).trimmed());
        return false;
    }
    return true;
}

bool AvahiSandbox::startBus()
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    if (findProgram(QStringLiteral("ip")).isEmpty() || findProgram(QStringLiteral("dbus-daemon")).isEmpty() ||
        findProgram(QStringLiteral("avahi-daemon"), {QStringLiteral("/usr/sbin/avahi-daemon")}).isEmpty()) {
        error_ = QStringLiteral("ip, dbus-daemon or avahi-daemon is missing; run scripts/bootstrap.sh");
        return false;
    }
    ip({QStringLiteral("netns"), QStringLiteral("delete"), namespace_}); // a leftover of a crashed run
    // The delete fails when there is no leftover, which is the normal case, so its message must
    // not stay behind in error().
    error_.clear();
    if (!ip({QStringLiteral("netns"), QStringLiteral("add"), namespace_})) {
        error_ = QStringLiteral("cannot create a network namespace (the Bonjour tests need root and iproute2): ") +
                 error_;
        return false;
    }
    // Set before the next step, so the destructor also removes the namespace when the loopback
    // cannot be brought up.
    namespaceMade_ = true;
    // The loopback of a new namespace is down and not marked for multicast, and mDNS works by
    // multicast.
    if (!ip({QStringLiteral("-n"), namespace_, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
             QStringLiteral("up"), QStringLiteral("multicast"), QStringLiteral("on")}))
        return false;

    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    // A bus of type system refuses name ownership and most calls unless a policy allows them; this
    // one lets the daemon own its name and the clients call it.
    const QByteArray busConfig =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n  <type>system</type>\n  <listen>" + busAddress().toUtf8() + "</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
        "  </policy>\n</busconfig>\n";
    if (!writeFile(config, busConfig)) {
        error_ = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    // A socket file left by an earlier run would end the wait below before the new bus is
    // listening.
    QFile::remove(linkSystemBusPath());
    bus_ = std::make_unique<QProcess>();
    // Without --nofork the daemon would move to another process, and bus_ could neither end it nor
    // notice that it ended.
    bus_->start(findProgram(QStringLiteral("dbus-daemon")),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
    if (!bus_->waitForStarted(10000)) {
        error_ = QStringLiteral("dbus-daemon did not start: ") + bus_->errorString();
        return false;
    }
    // Also stops waiting when the process exits, so a bad configuration fails at once instead of
    // after the timeout. The state is tested again because the wait does not tell which of the two
    // happened.
    if (!waitFor([&] { return QFileInfo::exists(linkSystemBusPath()) || bus_->state() != QProcess::Running; })
        || bus_->state() != QProcess::Running) {
        error_ = QStringLiteral("the private system bus did not come up: ") +
                 QString::fromLocal8Bit(bus_->readAllStandardError());
        return false;
    }
    return true;
}

bool AvahiSandbox::startDaemon()
{
    const QString config = dir_.filePath(QStringLiteral("avahi-daemon.conf"));
    // With IPv4 on the loopback only, services resolve to 127.0.0.1. Host and workstation records
    // are off, so the daemon adds no entries of its own to those the tests publish.
    const QByteArray avahiConfig = "[server]\nhost-name=mirelto-sandbox\nuse-ipv4=yes\nuse-ipv6=no\n"
                                   "allow-interfaces=lo\nenable-dbus=yes\n"
                                   "[wide-area]\nenable-wide-area=no\n"
                                   "[publish]\npublish-hinfo=no\npublish-workstation=no\n";
    if (!writeFile(config, avahiConfig)) {
        error_ = QStringLiteral("cannot write the avahi configuration");
        return false;
    }
    // Handed to the shell below as $0, with the configuration as $1, so neither path needs
    // quoting. The exec there replaces the shell, so terminate() reaches avahi-daemon itself.
    const QString avahi = findProgram(QStringLiteral("avahi-daemon"), {QStringLiteral("/usr/sbin/avahi-daemon")});
    daemon_ = std::make_unique<QProcess>();
    daemon_->setProcessEnvironment(environment());
    // The wait below reads standard output only; merging brings in what is logged to standard
    // error.
    daemon_->setProcessChannelMode(QProcess::MergedChannels);
    // "ip netns exec" gives the command a mount namespace of its own, so the
    // fresh /run (pid file, socket) stays invisible to the host.
    daemon_->start(QStringLiteral("ip"),
                   {QStringLiteral("netns"), QStringLiteral("exec"), namespace_, QStringLiteral("sh"),
                    QStringLiteral("-c"),
                    QStringLiteral("mount -t tmpfs tmpfs /run && exec \"$0\" -f \"$1\" --no-drop-root --no-chroot "
                                   "--no-rlimits --no-proc-title"),
                    avahi, config});
    if (!daemon_->waitForStarted(10000)) {
        error_ = QStringLiteral("avahi-daemon did not start: ") + daemon_->errorString();
        return false;
    }
    // Kept across polls, since the startup line may arrive split over two reads.
    QByteArray log;
    const bool up = waitFor(
        [&] {
            log += daemon_->readAll();
            return log.contains("Server startup complete") || daemon_->state() != QProcess::Running;
        },
        20000);
    // The wait also succeeds when the process has died, so the startup line is looked for once
    // more.
    if (!up || !log.contains("Server startup complete")) {
        error_ = QStringLiteral("avahi-daemon did not come up in the namespace: ") + QString::fromLocal8Bit(log);
        return false;
    }
    return true;
}

// Leaves the bus and the namespace in place, so startDaemon() can be called again. The reset lets
// the destructor skip the daemon.
void AvahiSandbox::stopDaemon()
{
    if (!daemon_)
        return;
    daemon_->terminate();
    if (!daemon_->waitForFinished(5000)) {
        daemon_->kill();
        daemon_->waitForFinished(3000);
    }
    daemon_.reset();
}

QProcess* AvahiSandbox::startTool(const QString& program, const QStringList& args)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->start(program, args);
    process->waitForStarted(10000);
    // tools_ owns the process and the caller only borrows it. Growing the vector moves the owning
    // pointers, not the processes, so earlier results stay valid until the sandbox is destroyed.
    tools_.push_back(std::move(process));
    return tools_.back().get();
}

std::vector<AvahiSandbox::Service> AvahiSandbox::browse(const QString& type)
{
    std::vector<Service> services;
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("avahi-browse"),
                  {QStringLiteral("--parsable"), QStringLiteral("--resolve"), QStringLiteral("--terminate"),
                   QStringLiteral("--no-db-lookup"), type});
    if (!process.waitForStarted(10000))
        return services;
    waitFor([&] { return process.state() == QProcess::NotRunning; }, 15000);
    // A browse that hangs is killed after 15 seconds; the lines it printed until then are still
    // parsed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char(';'));
        if (f.size() < 9 || f[0] != QLatin1String("="))
            continue;
        services.push_back({f[1], f[2], unescapeAvahi(f[3]), f[4], f[6], f[7], f[8].toInt()});
    }
    return services;
}

bool AvahiSandbox::waitForService(const QString& type, const std::function<bool(const Service&)>& accept,
                                  int timeoutMs, std::vector<Service>* last)
{
    QDeadlineTimer deadline(timeoutMs);
    // Tested between rounds only, so a browse already under way can run past timeoutMs.
    while (!deadline.hasExpired()) {
        const std::vector<Service> found = browse(type);
        // Replaced in every round, so after a timeout the caller can print what was visible last.
        if (last)
            *last = found;
        for (const Service& s : found) {
            if (accept(s))
                return true;
        }
        // A condition that is never met turns waitFor() into a pause of 300 ms between two
        // browses.
        waitFor([] { return false; }, 300);
    }
    return false;
}

} // namespace mirelto::test
