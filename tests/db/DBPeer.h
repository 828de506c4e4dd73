#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace mirelto::test {

// tests/db/peers/db_peer.py running one scenario on a port of its own,
// stopped by its pid when this goes.
class DBPeer {
public:
    explicit DBPeer(const QString& scenario, const QStringList& args = {});
    ~DBPeer();
    DBPeer(const DBPeer&) = delete;
    DBPeer& operator=(const DBPeer&) = delete;

    bool started() const { return port_ != 0; }
    quint16 port() const { return port_; }
    QString error() const { return error_; }
    // Waits for a line of the peer's output that starts with `prefix`.
    QString waitForLine(const QString& prefix, int timeoutMs = 20000);

private:
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    QString error_;
};

} // namespace mirelto::test
