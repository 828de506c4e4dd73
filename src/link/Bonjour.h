#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace mirelto {

// A DNS-SD advertisement of one service through the Avahi daemon. Lives on
// one thread with an event loop (the server thread) and is driven by it.
//
// Advertising is best effort: without a reachable daemon nothing is
// published and nothing else is affected; when the daemon appears or
// restarts later the service is published then. A name already taken on the
// network is replaced by Avahi's alternative ("Name #2").
class Bonjour {
public:
    explicit Bonjour(QString type);
    ~Bonjour();
    Bonjour(const Bonjour&) = delete;
    Bonjour& operator=(const Bonjour&) = delete;

    // Publishes the service on `port` under `name` (empty: this computer's
    // host name), replacing what was published before.
    void publish(quint16 port, const QString& name = {});
    void withdraw();

    // The name under which the service is registered; empty until the daemon
    // confirmed it.
    QString registeredName() const;
    // Called when the daemon confirmed a registration, with the name used.
    std::function<void(const QString& name)> onRegistered;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace mirelto
