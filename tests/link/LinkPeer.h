#pragma once

#include "json/JSONValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace mirelto::test {

// The system bus address every link test uses: a socket in the test's own
// scratch folder, so no test ever reaches the machine's real system bus (and
// through it an mDNS daemon on the real network). The Bonjour tests start a
// private bus there.
QString linkSystemBusPath();

// Runs tests/link/peers/link_peer.py with the port and scenario while the
// event loop keeps running, and returns every JSON line it printed.
struct PeerRun {
    bool finished = false;
    int exitCode = -1;
    std::vector<JSONValue> lines;
    QByteArray err;
    // The first line whose "ev" is `event`, or null.
    JSONValue event(const QString& event) const;
};

PeerRun runPeer(quint16 port, const QStringList& args, int timeoutMs = 60000);

QString peerScript();
QString python();

// Spins the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);

} // namespace mirelto::test
