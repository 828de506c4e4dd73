/*
 * Tests how the address shown to other devices is found. The route table is parsed from text, and
 * a choice over interfaces and routes then picks an address or none, in which case the setup card
 * shows loopback. Parsing and choosing work on values given as arguments, so the tables here can
 * describe invented machines. One test runs on the real computer and compares its answer with the
 * same choice made over its own lists.
 */
#include "app/ConnectHelp.h"
#include "app/LocalAddress.h"

#include <gtest/gtest.h>

#include <QHostAddress>

using namespace mirelto;
using LocalAddress::Interface;
using LocalAddress::Route;

namespace {

// A laptop on wireless with docker running: the kernel's own table.
const char* const laptopRoutes =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
    "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
    "wlp2s0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
    "broken row\n"
    "eth9\tZZZZ\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";

// A zero destination with a zero mask matches every address, which makes this a default route. In
// the flags 0x3, bit 0x1 is the kernel's mark for a route that is up and 0x2 the one for a
// gateway.
Route defaultRoute(const char* iface, quint32 metric)
{
    return Route{QString::fromLatin1(iface), 0, 0, 0x3, metric};
}

// The last two values say that the interface is up and is not loopback.
Interface up(const char* name, const char* ip)
{
    return Interface{QString::fromLatin1(name), QString::fromLatin1(ip), true, false};
}

} // namespace

TEST(LocalAddressTest, ReadsTheKernelRouteTableAndSkipsBrokenRows)
{
    // Five rows follow the header; the one without columns and the one whose destination is not
    // hexadecimal are dropped, which leaves 3.
    const std::vector<Route> routes = LocalAddress::parseRoutes(laptopRoutes);
    ASSERT_EQ(routes.size(), 3u);
    EXPECT_EQ(routes[0].interface, QStringLiteral("wlp2s0"));
    EXPECT_EQ(routes[0].destination, 0u);
    EXPECT_EQ(routes[0].mask, 0u);
    EXPECT_EQ(routes[0].flags, 3u);
    EXPECT_EQ(routes[0].metric, 600u);
    // The hexadecimal text is kept as a number without swapping bytes. In this table the network's
    // first byte is the lowest one, so 0x000011AC reads AC 11 00 00, the network 172.17, and the
    // mask 0x0000FFFF covers those first two bytes.
    EXPECT_EQ(routes[1].destination, 0x000011ACu);
    EXPECT_EQ(routes[1].mask, 0x0000FFFFu);
    EXPECT_TRUE(LocalAddress::parseRoutes("").empty());
}

TEST(LocalAddressTest, ChoosesTheAddressOtherDevicesCanReach)
{
    const Interface lo{QStringLiteral("lo"), QStringLiteral("127.0.0.1"), true, true};
    struct Case {
        const char* what;
        std::vector<Interface> interfaces;
        std::vector<Route> routes;
        std::optional<QString> expected;
    };
    // Interfaces are given in list order, and several cases show what overrides it. With metrics
    // 600 and 100, the second interface wins through its 100. In the VPN case both default routes
    // are passed over, and the search of the list skips tun0 and wg0 as well and ends at eno1.
    const std::vector<Case> cases = {
        {"the default route's interface wins over one earlier in the list",
         {lo, up("docker0", "172.17.0.1"), up("enp3s0", "10.0.0.5"), up("wlp2s0", "192.168.1.23")},
         LocalAddress::parseRoutes(laptopRoutes),
         QStringLiteral("192.168.1.23")},
        {"of two default routes the lower metric wins",
         {up("wlp2s0", "192.168.1.23"), up("enp3s0", "192.168.1.40")},
         {defaultRoute("wlp2s0", 600), defaultRoute("enp3s0", 100)},
         QStringLiteral("192.168.1.40")},
        {"without a default route the first real interface wins",
         {lo, up("docker0", "172.17.0.1"), up("br-1a2b3c", "172.18.0.1"), up("veth12ab", "169.254.3.3"),
          up("virbr0", "192.168.122.1"), up("eno1", "10.1.2.3"), up("wlan0", "10.9.9.9")},
         {},
         QStringLiteral("10.1.2.3")},
        {"a default route through a VPN is passed over",
         {up("tun0", "10.8.0.2"), up("wg0", "10.7.0.2"), up("eno1", "192.168.0.7")},
         {defaultRoute("tun0", 0), defaultRoute("wg0", 0)},
         QStringLiteral("192.168.0.7")},
        {"a default route on an interface without an address falls back to the list",
         {up("enp3s0", "192.168.5.5")},
         {defaultRoute("wwan0", 0)},
         QStringLiteral("192.168.5.5")},
        {"a route that is down is no default route",
         {up("enp3s0", "192.168.5.5"), up("wlp2s0", "192.168.1.23")},
         {Route{QStringLiteral("wlp2s0"), 0, 0, 0x2, 0}},
         QStringLiteral("192.168.5.5")},
        {"an interface that is down is skipped",
         {Interface{QStringLiteral("enp3s0"), QStringLiteral("192.168.5.5"), false, false}, up("wlp2s0", "10.0.0.9")},
         {defaultRoute("enp3s0", 0)},
         QStringLiteral("10.0.0.9")},
        {"only loopback and tunnels give none",
         {lo, up("tun0", "10.8.0.2"), up("tap1", "10.9.0.2"), up("tailscale0", "100.64.0.1"),
          up("docker0", "172.17.0.1")},
         {defaultRoute("tun0", 0)},
         std::nullopt},
        {"a loopback address on another name is still loopback",
         {up("dummy0", "127.0.1.1")},
         {},
         std::nullopt},
        {"no interfaces at all give none", {}, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalAddress::choose(c.interfaces, c.routes), c.expected) << c.what;
}

TEST(LocalAddressTest, ThisComputerGivesAReachableIPv4AddressOrNone)
{
    const std::optional<QString> address = LocalAddress::ipv4();
    // A machine without a network has no such address, and none is a valid answer there.
    if (!address)
        return;
    QHostAddress parsed;
    ASSERT_TRUE(parsed.setAddress(*address)) << address->toStdString();
    EXPECT_EQ(parsed.protocol(), QAbstractSocket::IPv4Protocol);
    EXPECT_FALSE(parsed.isLoopback());
    // Whatever the machine has, the choice is the one over its own lists.
    EXPECT_EQ(address, LocalAddress::choose(LocalAddress::interfaces(), LocalAddress::routes()));
}

TEST(LocalAddressTest, TheAnyDeviceCardFallsBackToLoopback)
{
    // A tunnel alone gives no address, shownAddress() turns that into loopback, and the card joins
    // it with the port.
    const std::vector<ConnectHelp::Card> cards =
        ConnectHelp::appCards(9797, ConnectHelp::shownAddress(LocalAddress::choose({up("tun0", "10.8.0.2")}, {})));
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[2].lines.value(0), QStringLiteral("Host  127.0.0.1:9797"));
}
