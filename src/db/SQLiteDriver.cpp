/*
 * Runs SQL text against one SQLite database file and turns the answers into display text.
 * connect() opens the handle and installs a busy timeout and a progress callback; execute() and
 * tree() then both go through run(), which steps the statements in order and has value() turn each
 * cell into a string. db_ is shared with cancel(), so it is set and cleared under mutex_, while
 * cancelled_ is an atomic that the progress callback polls. Without a connection, execute()
 * answers with an error and tree() with an empty list.
 */
#include "db/SQLiteDriver.h"

#include "platform/HexBytes.h"
#include "localisation/FeatureStrings.h"

#include <QLocale>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include <sqlite3.h>

namespace mirelto {

namespace {

// FULLMUTEX gives the connection the mutex that run() holds around its step loop.
constexpr int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
static_assert(openFlags == 0x10006);
constexpr int busyTimeoutMs = 3000;
constexpr int blobShown = 64;

QString errorText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QString realText(double d)
{
    // Whole numbers below 1e15 in size print without a fraction: 5.0 gives "5" and -0.0 gives "0".
    // The bound also keeps the cast inside qint64; 1e15 itself goes on to to_chars and gives
    // "1e+15".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    char buffer[64];
    // Gives the shortest digits that read back as the same double, so 0.1 stays "0.1". NaN and
    // infinity end up here too.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString::number(d, 'g', 17);
}

QString blobText(const void* bytes, int n)
{
    if (n <= 0 || !bytes)
        return QStringLiteral("x''");
    // A blob of 100 bytes shows its first 64, an ellipsis and "(100 B)"; one of exactly 64 is
    // shown whole.
    const int shown = std::min(n, blobShown);
    QString out = QStringLiteral("x'") + HexBytes::text(QByteArrayView(static_cast<const char*>(bytes), shown));
    if (n <= blobShown)
        return out + QLatin1Char('\'');
    return out + QStringLiteral("\u2026' (") + QString::number(n) + QStringLiteral(" B)");
}

// The statement's verb in upper case, as its own SQL text begins.
QString verb(sqlite3_stmt* statement)
{
    // This is the text of the one statement, not of the whole script, so each result gets its own
    // verb.
    const char* sql = sqlite3_sql(statement);
    const QString text = sql ? QString::fromUtf8(sql).trimmed() : QString();
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first().toUpper();
}

// Answers the library's periodic question "stop now?" once cancelled, so a
// statement that started just after the interrupt still ends.
int stopWhenCancelled(void* flag)
{
    // Non-zero makes the running sqlite3_step fail as interrupted, which run() passes on as an
    // error.
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

} // namespace

SQLiteDriver::SQLiteDriver(QString path) : path_(std::move(path)) { }

SQLiteDriver::~SQLiteDriver()
{
    close();
}

DBResult<DBDone> SQLiteDriver::connect()
{
    if (path_.isEmpty())
        return DBError{BL::t("Choose a database file", "Выберите файл базы данных")};
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db, openFlags, nullptr);
    if (rc == SQLITE_OK && db) {
        sqlite3_busy_timeout(db, busyTimeoutMs);
        // Asked about every 1000 virtual machine steps, so a short statement can finish without
        // the flag being looked at.
        sqlite3_progress_handler(db, 1000, &stopWhenCancelled, &cancelled_);
        // Only publishing the handle needs the lock: until here cancel() sees null and leaves just
        // its flag.
        std::lock_guard lock(mutex_);
        db_ = db;
        return DBDone{};
    }
    // A failed open can still hand back a handle. It carries the error text and has to be closed,
    // in that order.
    const QString message = db ? errorText(db) : QString::number(rc);
    sqlite3_close_v2(db);
    return DBError{message};
}

DBResult<std::vector<DBResultSet>> SQLiteDriver::execute(const QString& text)
{
    if (!db_)
        return DBError{BL::t("Not connected", "Нет подключения")};
    return run(db_, text);
}

DBResult<std::vector<DBResultSet>> SQLiteDriver::run(sqlite3* db, const QString& text)
{
    using clock = std::chrono::steady_clock;
    // Started once for the whole text, so the ms of a later result includes the statements before
    // it.
    const auto start = clock::now();
    // position and tail point into this array, so it must outlive the loop.
    const QByteArray utf8 = text.toUtf8();
    std::vector<DBResultSet> results;
    const char* position = utf8.constData();
    while (position && *position) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        // Compiles one statement and leaves tail at the next. A failure returns the error alone:
        // results gathered so far are dropped, though the earlier statements have already run.
        if (sqlite3_prepare_v2(db, position, -1, &statement, &tail) != SQLITE_OK) {
            const QString message = errorText(db);
            sqlite3_finalize(statement);
            return DBError{message};
        }
        position = tail;
        // Only white space or a comment was left.
        if (!statement)
            continue;

        DBResultSet result;
        const int columns = sqlite3_column_count(statement);
        result.columns.reserve(columns);
        for (int c = 0; c < columns; ++c)
            result.columns << QString::fromUtf8(sqlite3_column_name(statement, c));
        // The total only grows over the life of the connection, so one statement's changes are the
        // difference across it.
        const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);

        int rc;
        // Held across the loop, so the many calls per row re-enter it
        // instead of taking it each time; only this thread uses the
        // connection, and an interrupt does not need it.
        sqlite3_mutex* mutex = sqlite3_db_mutex(db);
        sqlite3_mutex_enter(mutex);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            // Past the cap the statement is still stepped to its end, so an error in a late row
            // still reaches rc.
            if (result.rows.size() >= size_t(rowCap)) {
                result.truncated = true;
                continue;
            }
            DBResultSet::Row& row = result.rows.emplace_back();
            row.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c)
                row.push_back(value(statement, c));
        }
        sqlite3_mutex_leave(mutex);
        // The message belongs to the connection's latest call, so it is copied before finalize
        // makes another one.
        if (rc != SQLITE_DONE) {
            const QString message = errorText(db);
            sqlite3_finalize(statement);
            return DBError{message};
        }
        // A statement with columns counts the rows kept, so 60000 selected rows give "SELECT
        // 50000" with truncated set. One without counts changed rows: an INSERT of three gives
        // "INSERT 3".
        const qint64 count = columns > 0 ? qint64(result.rows.size()) : qint64(sqlite3_total_changes64(db) - changesBefore);
        result.tag = verb(statement) + QLatin1Char(' ') + QString::number(count);
        result.ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
        sqlite3_finalize(statement);
        results.push_back(std::move(result));
    }
    return results;
}

// Needs a statement that stands on a row, with the connection's mutex held as run() does: the
// value object read here is not protected by itself.
DBResultSet::Cell SQLiteDriver::value(sqlite3_stmt* statement, int column)
{
    // One call into the connection per cell: each takes its mutex.
    sqlite3_value* v = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER: {
        char digits[24];
        // The longest 64-bit integer, with its sign, takes 20 characters, so the buffer always
        // suffices and ec needs no check.
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, qint64(sqlite3_value_int64(v)));
        return QString::fromLatin1(digits, end - digits);
    }
    case SQLITE_FLOAT:
        return realText(sqlite3_value_double(v));
    case SQLITE_BLOB: {
        // The pointer is fetched before the size, since fetching may convert the value. An empty
        // blob gives null here, which blobText() shows as x''.
        const void* bytes = sqlite3_value_blob(v);
        return blobText(bytes, sqlite3_value_bytes(v));
    }
    default: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
        if (!bytes)
            return QString();
        const int n = sqlite3_value_bytes(v);
        // Text is cut at its first NUL: five bytes "ab", NUL, "cd" show as "ab".
        const void* nul = std::memchr(bytes, 0, size_t(n));
        const qsizetype length = nul ? static_cast<const char*>(nul) - bytes : n;
        return QString::fromUtf8(bytes, length);
    }
    }
}

DBResult<std::vector<DBTreeNode>> SQLiteDriver::tree(const QString& filter)
{
    if (!db_)
        return std::vector<DBTreeNode>{};
    DBResult<std::vector<DBResultSet>> catalog =
        run(db_, QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY type, name"));
    if (!catalog.ok())
        return catalog.error();

    const QLocale locale;
    const QString needle = locale.toLower(filter);
    std::vector<DBTreeNode> tables;
    std::vector<DBTreeNode> views;
    if (!catalog.value().empty()) {
        for (const DBResultSet::Row& row : catalog.value().front().rows) {
            if (row.empty() || !row[0])
                continue;
            const QString& name = *row[0];
            // Both sides are lowered by the same locale, so the match ignores case and may fall
            // anywhere in the name.
            if (!filter.isEmpty() && !locale.toLower(name).contains(needle))
                continue;
            const bool isView = row.size() > 1 && row[1] == QStringLiteral("view");
            QString quoted = name;
            // Doubling is SQL's escape inside a quoted name: a"b becomes "a""b".
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            DBTreeNode leaf;
            leaf.id = leaf.name = name;
            leaf.icon = isView ? QStringLiteral("eye") : QStringLiteral("tablecells");
            // The name is quoted, so no name can change what this query does.
            leaf.query = QStringLiteral("SELECT * FROM \"") + quoted + QStringLiteral("\" LIMIT 100;");
            (isView ? views : tables).push_back(std::move(leaf));
        }
    }
    const auto group = [](const char* id, const QString& name, std::vector<DBTreeNode> leaves) {
        DBTreeNode node;
        node.id = QString::fromLatin1(id);
        node.name = name;
        node.icon = QStringLiteral("folder");
        // The count is taken before the next line moves the leaves away.
        node.detail = QString::number(leaves.size());
        node.children = std::move(leaves);
        return node;
    };
    std::vector<DBTreeNode> out;
    // The tables group is present even with no entries, showing 0; the views group appears only
    // when it has some.
    out.push_back(group("tables", BL::t("Tables", "Таблицы"), std::move(tables)));
    if (!views.empty())
        out.push_back(group("views", BL::t("Views", "Представления"), std::move(views)));
    return out;
}

void SQLiteDriver::close()
{
    // Keeps cancel() from interrupting a handle that is being freed. A second call finds null and
    // does nothing, so the destructor may follow an explicit close.
    std::lock_guard lock(mutex_);
    if (!db_)
        return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SQLiteDriver::cancel()
{
    // Set before the lock, so the progress callback sees it even if the interrupt finds no
    // connection or no running statement. Nothing here clears it again.
    cancelled_ = true;
    std::lock_guard lock(mutex_);
    if (db_)
        sqlite3_interrupt(db_);
}

} // namespace mirelto
