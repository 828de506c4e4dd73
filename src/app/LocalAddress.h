#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace mirelto {

// The IPv4 address under which apps on other devices reach this computer.
namespace LocalAddress {

struct Interface {
    QString name;
    QString ipv4;
    bool up = true;
    bool loopback = false;
};

struct Route {
    QString interface;
    quint32 destination = 0;
    quint32 mask = 0;
    quint32 flags = 0;
    quint32 metric = 0;
};

// Container, virtual machine and VPN interfaces, whose addresses other
// devices on the local network cannot reach.
bool isVirtual(const QString& interfaceName);

// The rows of /proc/net/route; unreadable rows are skipped.
std::vector<Route> parseRoutes(const QByteArray& procNetRoute);

// The address of the usable interface carrying the default route with the
// lowest metric, else the first usable address in list order; none when no
// interface is usable (only loopback, down or virtual ones).
std::optional<QString> choose(const std::vector<Interface>& interfaces, const std::vector<Route>& routes);

// The interfaces and routes of this computer.
std::vector<Interface> interfaces();
std::vector<Route> routes();

// `choose` over this computer's interfaces and routes.
std::optional<QString> ipv4();

} // namespace LocalAddress

} // namespace mirelto
