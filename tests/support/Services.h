#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include <sys/types.h>

namespace mirelto::test {

// A throwaway PostgreSQL server: initdb in a temporary folder, a free port on
// 127.0.0.1, password (SCRAM by default) authentication over TCP, trust over
// its Unix socket. When the tests run as root the server runs as the
// "postgres" system user, since PostgreSQL refuses root.
class PostgresServer {
public:
    struct Options {
        // The pg_hba method of TCP connections: "trust", "password", "md5"
        // or "scram-sha-256". With "md5" the password is stored as MD5.
        QString auth = QStringLiteral("scram-sha-256");
        // ssl = on with this certificate and key (PEM files); empty: off.
        QString certFile;
        QString keyFile;
        // The port to try first (0: any free one); taken, another is tried.
        quint16 firstPort = 0;
    };

    PostgresServer() : PostgresServer(Options {}) { }
    explicit PostgresServer(Options options);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Starts the server; on failure returns false and sets error().
    bool start();
    void stop();

    bool running() const { return process_ && process_->state() == QProcess::Running; }
    quint16 port() const { return port_; }
    QString user() const { return QStringLiteral("mirelto"); }
    QString password() const { return password_; }
    QString database() const { return QStringLiteral("postgres"); }
    QString error() const { return error_; }
    QString binDir() const { return binDir_; }

    // Runs SQL through psql over TCP with the password; returns psql's output.
    QByteArray psql(const QString& sql, bool* ok = nullptr) const;
    // The same as the superuser over the server's Unix socket (always trust).
    QByteArray psqlLocal(const QString& sql, bool* ok = nullptr) const;

private:
    void prepare(QProcess& process) const;
    enum class Serve { ready, ended, failed };
    Serve serve(quint16 port);
    QByteArray psqlWith(const QStringList& connection, const QString& sql, bool* ok) const;

    Options options_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    QString password_;
    QString binDir_;
    QString error_;
    bool asPostgresUser_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// A throwaway Redis server on a free loopback port, without persistence.
class RedisServer {
public:
    explicit RedisServer(QString password = {});
    // Also a TLS port with this certificate and key (PEM files).
    RedisServer(QString password, QString certFile, QString keyFile);
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    bool start();
    void stop();

    quint16 port() const { return port_; }
    // 0 without a certificate.
    quint16 tlsPort() const { return tlsPort_; }
    QString password() const { return password_; }
    QString error() const { return error_; }

    // Runs one command through redis-cli; returns its output.
    QByteArray cli(const QStringList& command, bool* ok = nullptr) const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    quint16 tlsPort_ = 0;
    QString password_;
    QString certFile_;
    QString keyFile_;
    QString error_;
};

// A Secret Service of its own: a private D-Bus session bus with
// gnome-keyring-daemon on it, its keyring files in a temporary folder and the
// login collection unlocked. start() points this process's
// DBUS_SESSION_BUS_ADDRESS at the private bus, so libsecret uses it; do that
// before the first keychain call of the process.
class PrivateSecretService {
public:
    PrivateSecretService();
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    bool start();
    void stop();

    QString busAddress() const { return address_; }
    QString error() const { return error_; }

    // Locks the login collection, as a screen lock or a session without the
    // login password leaves it; reads and writes then need an unlock prompt.
    bool lock();

    // Runs secret-tool against this service ("lookup", "store", "search"…);
    // `input` is the secret for "store".
    QByteArray secretTool(const QStringList& args, bool* ok = nullptr, const QByteArray& input = {}) const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> keyring_;
    QString address_;
    QString error_;
};

} // namespace mirelto::test
