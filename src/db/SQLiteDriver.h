#pragma once

#include "db/DBDriver.h"

#include <QString>

#include <atomic>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace mirelto {

// The driver of SQLite files, over the SQLite library. Runs on its session's
// driver thread; cancel() may come from the UI thread at any time.
class SQLiteDriver : public DBDriver {
public:
    // Rows kept per result; later rows are stepped through and dropped.
    static constexpr int rowCap = 50000;

    // `path` is used as given: no "~" expansion.
    explicit SQLiteDriver(QString path);
    ~SQLiteDriver() override;

    DBResult<DBDone> connect() override;
    DBResult<std::vector<DBResultSet>> execute(const QString& text) override;
    DBResult<std::vector<DBTreeNode>> tree(const QString& filter) override;
    void close() override;
    // Interrupts the running statement (and any later one: a cancelled
    // driver is about to close).
    void cancel() override;

    // Runs every statement of the text, one result per statement made.
    static DBResult<std::vector<DBResultSet>> run(sqlite3* db, const QString& text);
    // The text of one cell of the current row; none for NULL.
    static DBResultSet::Cell value(sqlite3_stmt* statement, int column);

private:
    QString path_;
    // Guards db_ against cancel() from another thread.
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

} // namespace mirelto
