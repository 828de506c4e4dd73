#pragma once

#include "backend/DBDriver.h"
#include "backend/TCPStream.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace mirelto {

// The driver of PostgreSQL servers: protocol 3.0 over one TCPStream, with
// TLS when the connection asks for it. Runs on its session's driver thread;
// cancel() may come from any thread.
class PostgresDriver : public DBDriver {
public:
    // Rows kept per result in the app.
    static constexpr int appRowCap = 50000;
    // What the cells of one result may take in memory (their text and one
    // slot each); past it the result is cut like at the row cap, so 50,000
    // huge rows from a hostile server cannot exhaust memory.
    static constexpr qsizetype resultBudget = qsizetype(256) << 20;
    // One limit over the whole connect: open, TLS, startup and login.
    static constexpr double connectSeconds = 10;

    PostgresDriver(DBConnection connection, QString password, int rowCap = appRowCap,
                   qsizetype byteBudget = resultBudget);
    ~PostgresDriver() override;

    DBResult<DBDone> connect() override;
    DBResult<std::vector<DBResultSet>> execute(const QString& text) override;
    DBResult<std::vector<DBTreeNode>> tree(const QString& filter) override;
    void close() override;
    void cancel() override;

    // The startup message and the login over a stream that is open, up to
    // ReadyForQuery, all before `deadline`; the stream is kept when the
    // login succeeds and closed when it fails. connect() ends here, and the
    // fuzz target feeds a memory stream through it.
    DBResult<DBDone> login(std::unique_ptr<TCPStream> stream, TCPStream::Clock::time_point deadline);

    bool connected() const { return stream_ != nullptr; }
    // The operating system's name of the current user.
    static QString loginName();

private:
    struct Message {
        char type = 0;
        // Valid until the next read from the stream.
        QByteArrayView body;
    };
    // The startup message and the exchange up to ReadyForQuery.
    DBResult<DBDone> authenticate(TCPStream::Clock::time_point deadline);
    DBResult<Message> readMessage();
    // The stream is out of step after a broken message or a failed read:
    // it is closed, and later calls say "Not connected".
    DBError dropStream(DBError error);
    DBResult<DBDone> send(const QByteArray& bytes);
    static DBError notConnected();
    static DBError brokenMessage();

    DBConnection connection_;
    QString password_;
    int rowCap_;
    qsizetype byteBudget_;
    std::shared_ptr<DBCancel> cancel_;
    std::unique_ptr<TCPStream> stream_;
};

} // namespace mirelto
