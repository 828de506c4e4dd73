#pragma once

#include "db/DBDriver.h"
#include "db/RESP.h"
#include "db/TCPStream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace mirelto {

// The driver of Redis servers: RESP2 over one TCPStream, with TLS when the
// connection asks for it. Runs on its session's driver thread; cancel() may
// come from any thread.
class RedisDriver : public DBDriver {
public:
    // One limit over the open, AUTH, SELECT and PING; replies to commands
    // have none, as BLPOP k 0 may wait for ever.
    static constexpr double connectSeconds = 10;
    // The tree's SCAN stops once this many keys have come.
    static constexpr int treeKeys = 2000;

    // One command: its name and arguments, sent as bytes.
    using Command = QList<QByteArray>;

    RedisDriver(DBConnection connection, QString password);
    ~RedisDriver() override;

    DBResult<DBDone> connect() override;
    DBResult<std::vector<DBResultSet>> execute(const QString& text) override;
    DBResult<std::vector<DBTreeNode>> tree(const QString& filter) override;
    void close() override;
    void cancel() override;

    DBResult<RESPValue> command(const Command& command);
    // Writes every command at once, then reads one reply per command.
    DBResult<std::vector<RESPValue>> pipeline(const std::vector<Command>& commands);

    // Takes an open stream as connect() would, for the fuzz target.
    void adopt(std::unique_ptr<TCPStream> stream) { stream_ = std::move(stream); }
    bool connected() const { return stream_ != nullptr; }

    static DBResultSet table(const QStringList& command, const RESPValue& reply);
    static QString icon(const QString& type);
    static QString ttl(qint64 ms);
    // A key as one argument on one line; unchanged when nothing needs quoting.
    static QString quote(const QString& key);
    static QString viewCommand(const QString& key, const QString& type);
    // The typed text cut into lines and split; blank and "#" lines dropped.
    static std::vector<QStringList> commands(const QString& text);

private:
    // Reads replies until there are `until`; a malformed one drops the stream.
    DBResult<DBDone> readReplies(std::vector<RESPValue>& replies, size_t until);

    DBConnection connection_;
    QString password_;
    std::shared_ptr<DBCancel> cancel_;
    std::unique_ptr<TCPStream> stream_;
    RESPReader reader_;
};

} // namespace mirelto
