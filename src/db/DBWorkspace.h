#pragma once

#include "db/DBDriver.h"
#include "db/DBModels.h"
#include "platform/UserNotice.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

namespace mirelto {

class DBSession;

// The database page's model: saved connections, the query history and the
// one open session. Both lists are written on every change.
class DBWorkspace : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype historyCap = 300;

    // Reads connections.json and history.json. `factory` builds the drivers
    // of the sessions (the drivers of this build unless given).
    explicit DBWorkspace(DBDriverFactory factory = {}, QObject* parent = nullptr);
    ~DBWorkspace() override;

    const std::vector<DBConnection>& connections() const { return connections_; }
    const std::vector<DBHistoryItem>& history() const { return history_; }
    DBSession* session() const;
    // What went wrong with the files or the keyring, each cause once;
    // empty when nothing did.
    const std::vector<UserNotice>& notices() const { return notices_; }
    // Every notice and its detail, one per line.
    QString notice() const { return UserNotice::joined(notices_); }
    // The drivers its sessions use, for a session of its own (a test).
    const DBDriverFactory& factory() const { return factory_; }

    // Adds the connection, or replaces the one with its id in place. A given
    // password (an empty one too) replaces the stored one; none leaves it.
    void save(const DBConnection& connection, const std::optional<QString>& password = std::nullopt);
    // Removes the connection, its password and its history.
    void remove(const QString& connectionId);
    // Removes every history entry with this id and writes the file.
    void removeHistory(const QString& historyId);
    void disconnect();
    void connectTo(const DBConnection& connection);
    // Appends a copy under a new id, named after the source's display name
    // with " copy", and copies its password in the keyring. Opens nothing.
    DBConnection duplicate(const DBConnection& source);
    // Saves (without touching the keyring) and connects the first SQLite
    // connection with exactly this path, or a new one named after the file.
    DBConnection openSQLite(const QString& path);
    // Runs the text in the open session and records it in the history.
    void run(const QString& text);

    // Asks for one existing file of any type; none when cancelled.
    static std::optional<QString> chooseSQLite();

    // Whether a Redis text would send a password (AUTH, or HELLO or MIGRATE
    // with an AUTH part), so it must not be kept in the history file.
    static bool sendsRedisPassword(const QString& text);

Q_SIGNALS:
    void connectionsChanged();
    void historyChanged();
    void sessionChanged();
    void noticeChanged();

private:
    void setConnections(std::vector<DBConnection> list);
    void setHistory(std::vector<DBHistoryItem> list);
    void addNotice(UserNotice notice);
    void storePassword(const QString& connectionId, const QString& password);
    void record(const DBConnection& connection, const QString& text, bool ok, double ms);

    DBDriverFactory factory_;
    std::vector<DBConnection> connections_;
    std::vector<DBHistoryItem> history_;
    QPointer<DBSession> session_;
    std::vector<UserNotice> notices_;
};

} // namespace mirelto
