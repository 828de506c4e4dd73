#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace mirelto::test {

// A real avahi-daemon that can only ever reach a network namespace of its
// own: the namespace has nothing but its loopback (multicast switched on),
// the daemon is told to use only that, and it talks D-Bus on a private
// system bus at linkSystemBusPath(). Nothing touches the machine's real
// interfaces or its system bus.
class AvahiSandbox {
public:
    AvahiSandbox();
    ~AvahiSandbox();
    AvahiSandbox(const AvahiSandbox&) = delete;
    AvahiSandbox& operator=(const AvahiSandbox&) = delete;

    // The namespace and the private bus; false with error() when either
    // cannot be made (the tests then fail, they do not skip).
    bool startBus();
    // avahi-daemon inside the namespace, on the private bus.
    bool startDaemon();
    void stopDaemon();

    QString error() const { return error_; }
    QString busAddress() const;

    struct Service {
        QString interface;
        QString protocol;
        QString name;
        QString type;
        QString host;
        QString address;
        int port = 0;
    };
    // The resolved services of `type`, as avahi-browse reports them.
    std::vector<Service> browse(const QString& type);
    // Waits until avahi-browse reports a service matching `accept`.
    bool waitForService(const QString& type, const std::function<bool(const Service&)>& accept,
                        int timeoutMs = 20000, std::vector<Service>* last = nullptr);

    // Starts one of Avahi's own tools (avahi-publish and the like) on the
    // private bus; it runs until the sandbox ends.
    QProcess* startTool(const QString& program, const QStringList& args);

private:
    QProcessEnvironment environment() const;
    bool ip(const QStringList& args);

    QTemporaryDir dir_;
    QString namespace_;
    bool namespaceMade_ = false;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> daemon_;
    std::vector<std::unique_ptr<QProcess>> tools_;
    QString error_;
};

} // namespace mirelto::test
