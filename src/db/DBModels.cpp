/*
 * Converts the database client's data: connections and history entries to and from JSON, and
 * result tables to CSV and JSON text. Loading is strict: all fields are read through one
 * StrictFields object, and a single failure rejects the entry. Exporting is lenient: absent cells
 * and short rows are accepted. The keys written by a type's toJSON() and read by its fromJSON()
 * must stay the same.
 */
#include "db/DBModels.h"

#include "json/StrictJSON.h"
#include "json/JSONValue.h"

#include <QDir>

namespace mirelto {

// These texts are stored in saved connections, so changing one makes existing entries fail to
// load.
QString DBKinds::rawValue(DBKind kind)
{
    switch (kind) {
    case DBKind::postgres:
        return QStringLiteral("postgres");
    case DBKind::sqlite:
        return QStringLiteral("sqlite");
    case DBKind::redis:
        return QStringLiteral("redis");
    }
    return {};
}

std::optional<DBKind> DBKinds::fromRawValue(const QString& raw)
{
    // Searching through rawValue() keeps both directions in step, but a new kind is found only
    // once it is also in allCases.
    for (DBKind k : allCases)
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

QString DBConnection::newId()
{
    // QUuid writes lower-case digits, hence the conversion.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString DBConnection::displayName() const
{
    if (!name.isEmpty())
        return name;
    // The last part of the path stands in for a missing name, so "/data/shop.db" gives "shop.db".
    if (kind == DBKind::sqlite)
        return path.section(QLatin1Char('/'), -1);
    return host;
}

QString DBConnection::subtitle() const
{
    switch (kind) {
    case DBKind::postgres:
        // Gives "app@localhost:5432/shop", or "localhost:5432/shop" without a user.
        return (user.isEmpty() ? QString() : user + QLatin1Char('@')) + host + QLatin1Char(':') + QString::number(port)
            + QLatin1Char('/') + database;
    case DBKind::redis:
        return host + QLatin1Char(':') + QString::number(port) + QStringLiteral(" \u00B7 db") + QString::number(redisDB);
    case DBKind::sqlite: {
        const QString home = QDir::homePath();
        // Requiring the slash keeps a sibling folder from matching: with home "/home/app",
        // "/home/app/x.db" becomes "~/x.db" but "/home/apple/x.db" stays whole.
        if (!home.isEmpty() && home != u"/" && (path == home || path.startsWith(home + QLatin1Char('/'))))
            return QLatin1Char('~') + path.mid(home.size());
        return path;
    }
    }
    return {};
}

JSONValue DBConnection::toJSON() const
{
    return JSONValue::object({{"id", id},
                              {"name", name},
                              {"kind", DBKinds::rawValue(kind)},
                              {"host", host},
                              {"port", port},
                              {"user", user},
                              {"database", database},
                              {"path", path},
                              {"tls", tls},
                              {"redisDB", redisDB}});
}

std::optional<DBConnection> DBConnection::fromJSON(const JSONValue& value)
{
    StrictFields f(value);
    DBConnection c;
    c.id = f.text(u"id");
    c.name = f.text(u"name");
    const std::optional<DBKind> kind = DBKinds::fromRawValue(f.text(u"kind"));
    if (!kind)
        f.fail();
    // The substitute kind only lets the reading go on; an unknown kind has already been marked as
    // a failure, so this value is never returned.
    c.kind = kind.value_or(DBKind::postgres);
    c.host = f.text(u"host");
    c.port = f.integer(u"port");
    c.user = f.text(u"user");
    c.database = f.text(u"database");
    c.path = f.text(u"path");
    c.tls = f.flag(u"tls");
    c.redisDB = f.integer(u"redisDB");
    return f.ok() ? std::optional(std::move(c)) : std::nullopt;
}

std::optional<std::vector<DBConnection>> DBConnection::listFromJSON(const JSONValue& value)
{
    return strictList<DBConnection>(value, &DBConnection::fromJSON);
}

JSONValue DBHistoryItem::toJSON() const
{
    return JSONValue::object(
        {{"id", id}, {"date", date}, {"connection", connection}, {"text", text}, {"ok", ok}, {"ms", ms}});
}

std::optional<DBHistoryItem> DBHistoryItem::fromJSON(const JSONValue& value)
{
    StrictFields f(value);
    DBHistoryItem h;
    h.id = f.text(u"id");
    h.date = f.number(u"date");
    h.connection = f.text(u"connection");
    h.text = f.text(u"text");
    h.ok = f.flag(u"ok");
    h.ms = f.number(u"ms");
    return f.ok() ? std::optional(std::move(h)) : std::nullopt;
}

std::optional<std::vector<DBHistoryItem>> DBHistoryItem::listFromJSON(const JSONValue& value)
{
    return strictList<DBHistoryItem>(value, &DBHistoryItem::fromJSON);
}

namespace {

QString csvField(const DBResultSet::Cell& cell)
{
    // An absent cell and an empty text both end up as an empty field, so CSV does not tell them
    // apart.
    if (!cell)
        return {};
    const QString& t = *cell;
    if (!t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('"')) && !t.contains(QLatin1Char('\r'))
        && !t.contains(QLatin1Char('\n')))
        return t;
    // Only fields holding a comma, a quote or a line break get here. Inner quotes are doubled
    // before the outer ones are added: say "hi" becomes "say ""hi""".
    QString quoted = t;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

JSONValue rowObject(const QStringList& columns, const DBResultSet::Row& row)
{
    JSONObject object;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // The columns drive the loop, so cells beyond the last column are left out, and absent or
        // missing cells get a default JSONValue, keeping every column name in the object.
        const bool present = size_t(c) < row.size() && row[size_t(c)].has_value();
        // A later column of the same name wins.
        object.insert(columns[c], present ? JSONValue(*row[size_t(c)]) : JSONValue());
    }
    return JSONValue(std::move(object));
}

QString prettyText(const JSONValue& value, const char* fallback)
{
    JSONWriteOptions options;
    options.pretty = true;
    const JSONWriteResult written = value.write(options);
    // If writing fails, the caller's fallback keeps the expected shape, an empty array or an empty
    // object.
    return written.ok ? QString::fromUtf8(written.bytes) : QString::fromLatin1(fallback);
}

} // namespace

QString DBResultSet::csv() const
{
    QStringList lines;
    // Only a result with neither columns nor rows gives an empty text; columns without rows still
    // give the header line.
    if (columns.isEmpty() && rows.empty())
        return {};
    QStringList header;
    for (const QString& c : columns)
        header << csvField(c);
    lines << header.join(QLatin1Char(','));
    for (const Row& row : rows) {
        QStringList fields;
        // A row contributes just the cells it has, so a short row yields fewer fields than the
        // header.
        for (const Cell& cell : row)
            fields << csvField(cell);
        lines << fields.join(QLatin1Char(','));
    }
    // Lines are separated by line feeds, with none after the last.
    return lines.join(QLatin1Char('\n'));
}

QString DBResultSet::json() const
{
    JSONArray items;
    items.reserve(rows.size());
    for (const Row& row : rows)
        items.push_back(rowObject(columns, row));
    return prettyText(JSONValue(std::move(items)), "[]");
}

QString DBResultSet::rowJSON(qsizetype row) const
{
    if (row < 0 || size_t(row) >= rows.size())
        return QStringLiteral("{}");
    return prettyText(rowObject(columns, rows[size_t(row)]), "{}");
}

} // namespace mirelto
