/*
 * Finds the address to show to other devices in two stages: the system is read into plain
 * Interface and Route lists, and choose() then decides from those lists alone. That split lets the
 * choice be exercised with made-up lists. A failed read yields an empty list, not an error, so
 * without routes the choice falls to the first usable interface, and without interfaces there is
 * no address.
 */
#include "app/LocalAddress.h"

#include <QFile>
#include <QList>

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <limits>

namespace mirelto::LocalAddress {

namespace {

// The kernel's route flags.
constexpr quint32 routeUp = 0x0001;

bool usable(const Interface& i)
{
    return i.up && !i.loopback && !i.ipv4.isEmpty() && !i.ipv4.startsWith(QLatin1String("127.")) &&
           !isVirtual(i.name);
}

bool parseHex(const QByteArray& field, quint32& out)
{
    bool ok = false;
    const uint value = field.toUInt(&ok, 16);
    // On failure `out` keeps its old value, so callers must look at the result.
    if (ok)
        out = value;
    return ok;
}

} // namespace

bool isVirtual(const QString& name)
{
    // Names are matched by their beginning, so "tun" covers tun0. The dash in "br-" matters:
    // br-1a2b is taken as virtual, while a bridge named br0 is not.
    static const char* const prefixes[] = {"docker", "br-",    "veth",   "virbr",   "vnet", "lxcbr", "lxdbr",
                                           "cni",    "flannel", "cali",  "podman",  "vmnet", "vboxnet", "tun",
                                           "tap",    "wg",     "tailscale", "zt",   "ipsec", "ppp",   "utun"};
    for (const char* prefix : prefixes) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

std::vector<Route> parseRoutes(const QByteArray& text)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    std::vector<Route> out;
    const QList<QByteArray> lines = text.split('\n');
    // Starts at 1 to pass over the heading row.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Runs of tabs and padding become single spaces, so the split gives one entry per column.
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        // The mask at index 7 is the last column read, hence at least eight fields; this also
        // drops the empty piece after the final newline.
        if (f.size() < 8)
            continue;
        Route r;
        r.interface = QString::fromUtf8(f[0]);
        bool metricOk = false;
        r.metric = f[6].toUInt(&metricOk);
        // The metric is decimal, while destination, flags and mask are hexadecimal. The addresses
        // keep the byte order of the file, which does no harm as choose() only compares them with
        // zero.
        if (r.interface.isEmpty() || !metricOk || !parseHex(f[1], r.destination) || !parseHex(f[3], r.flags) ||
            !parseHex(f[7], r.mask))
            continue;
        out.push_back(r);
    }
    return out;
}

std::optional<QString> choose(const std::vector<Interface>& interfaces, const std::vector<Route>& routes)
{
    auto addressOn = [&](const QString& name) -> std::optional<QString> {
        for (const Interface& i : interfaces) {
            if (i.name == name && usable(i))
                return i.ipv4;
        }
        return std::nullopt;
    };

    // With two default routes (wired and wireless) the kernel uses the lower
    // metric; a default route through a VPN is passed over, since a phone on
    // the local network cannot reach the tunnel's address.
    std::optional<QString> best;
    quint32 bestMetric = std::numeric_limits<quint32>::max();
    for (const Route& r : routes) {
        if (r.destination != 0 || r.mask != 0 || !(r.flags & routeUp))
            continue;
        // On equal metrics the earlier route stays.
        if (best && r.metric >= bestMetric)
            continue;
        // The metric counts only once an address is found. With tun0 at 50, eth0 at 100 and wlan0
        // at 600, tun0 is passed over without setting the mark, and eth0 wins.
        if (std::optional<QString> address = addressOn(r.interface)) {
            best = address;
            bestMetric = r.metric;
        }
    }
    if (best)
        return best;
    for (const Interface& i : interfaces) {
        if (usable(i))
            return i.ipv4;
    }
    return std::nullopt;
}

std::vector<Interface> interfaces()
{
    std::vector<Interface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs lists an entry per address and may give a null one, so the pointer is checked
        // before the family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name)
            continue;
        char host[NI_MAXHOST] = {};
        if (getnameinfo(a->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        Interface i;
        i.name = QString::fromLocal8Bit(a->ifa_name);
        i.ipv4 = QString::fromLatin1(host);
        // Up means switched on and also running; an enabled interface that is not running does not
        // count.
        i.up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        i.loopback = a->ifa_flags & IFF_LOOPBACK;
        out.push_back(i);
    }
    // The names and addresses were copied into strings, so the list can go.
    freeifaddrs(list);
    return out;
}

std::vector<Route> routes()
{
    QFile file(QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A routing table is small; the cap keeps a strange file from costing much.
    return parseRoutes(file.read(1 << 20));
}

std::optional<QString> ipv4()
{
    return choose(interfaces(), routes());
}

} // namespace mirelto::LocalAddress
