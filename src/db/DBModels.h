#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace mirelto {

class JSONValue;

// The database client's files in its backend folder.
namespace DBFiles {
inline const QString folder = QStringLiteral("Databases");
inline const QString connections = QStringLiteral("connections.json");
inline const QString history = QStringLiteral("history.json");
} // namespace DBFiles

enum class DBKind { postgres, sqlite, redis };

namespace DBKinds {
inline constexpr DBKind allCases[] = {DBKind::postgres, DBKind::sqlite, DBKind::redis};
QString rawValue(DBKind kind);
std::optional<DBKind> fromRawValue(const QString& raw);
} // namespace DBKinds

// A saved connection. Its password is never part of it: it lives in the
// keyring under the connection's id.
struct DBConnection {
    QString id = newId();
    QString name;
    DBKind kind = DBKind::postgres;
    QString host = QStringLiteral("localhost");
    qint64 port = 5432;
    QString user;
    QString database;
    QString path;
    bool tls = false;
    qint64 redisDB = 0;

    // An upper-case UUID text.
    static QString newId();

    QString displayName() const;
    // The second line of a connection row; a SQLite path under the home
    // folder starts with "~".
    QString subtitle() const;

    JSONValue toJSON() const;
    // Strict: every key, of its type, and a known kind.
    static std::optional<DBConnection> fromJSON(const JSONValue& value);
    static std::optional<std::vector<DBConnection>> listFromJSON(const JSONValue& value);

    friend bool operator==(const DBConnection&, const DBConnection&) = default;
};

struct DBHistoryItem {
    QString id;
    // Seconds since 2001-01-01 UTC, with their fraction.
    double date = 0;
    QString connection;
    QString text;
    bool ok = false;
    double ms = 0;

    JSONValue toJSON() const;
    static std::optional<DBHistoryItem> fromJSON(const JSONValue& value);
    static std::optional<std::vector<DBHistoryItem>> listFromJSON(const JSONValue& value);

    friend bool operator==(const DBHistoryItem&, const DBHistoryItem&) = default;
};

// One result table. An absent cell is a SQL NULL; a row may be shorter than
// the columns.
struct DBResultSet {
    using Cell = std::optional<QString>;
    using Row = std::vector<Cell>;

    QUuid id = QUuid::createUuid();
    QStringList columns;
    std::vector<Row> rows;
    // A one-line summary of the statement, such as "SELECT 2".
    QString tag;
    // From the start of the whole run to the end of this statement.
    double ms = 0;
    // Rows were dropped at the driver's row cap.
    bool truncated = false;

    QString csv() const;
    QString json() const;
    // "{}" for an index out of range.
    QString rowJSON(qsizetype row) const;

    friend bool operator==(const DBResultSet&, const DBResultSet&) = default;
};

struct DBTreeNode {
    QString id;
    QString name;
    // A symbol name.
    QString icon;
    QString detail;
    // Run when the node is activated; absent for a group.
    std::optional<QString> query;
    // Present (maybe empty) for a group, absent for a leaf.
    std::optional<std::vector<DBTreeNode>> children;

    friend bool operator==(const DBTreeNode&, const DBTreeNode&) = default;
};

// The one error of the database client; sessions show its message as it is.
struct DBError {
    QString message;
    friend bool operator==(const DBError&, const DBError&) = default;
};

} // namespace mirelto
