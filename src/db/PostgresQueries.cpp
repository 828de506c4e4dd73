/*
 * Runs SQL text over the driver's stream, gathers the replies into result sets and builds the
 * schema tree from one such run. execute() sends the text as a single message and reads replies
 * until the server reports that it is ready; rows collect in `current` and move to `results` when
 * their statement completes. tree() runs the catalog query through execute() and groups its rows
 * by schema. The ready message must be read before another query is sent, or its leftovers would
 * be taken for the next answer.
 */
#include "db/PostgresDriver.h"

#include "db/PGWire.h"
#include "localisation/FeatureStrings.h"

#include <QHash>
#include <QLocale>
#include <QtEndian>

#include <chrono>

namespace mirelto {

namespace {

// tree() reads these columns by position, and the sort order becomes the order of the groups and
// of the entries in them.
const QString catalogQuery = QStringLiteral(
    "SELECT table_schema, table_name, table_type FROM information_schema.tables\n"
    "WHERE table_schema NOT IN ('pg_catalog', 'information_schema') AND table_schema NOT LIKE 'pg_toast%'\n"
    "ORDER BY table_schema, table_name");

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

QString quoted(const QString& identifier)
{
    // An inner quote is doubled, so a"b becomes "a""b" and stays one identifier.
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A DataRow decoded as the driver keeps it; none when a cell runs past the
// body, which means the stream is out of step. `cost` gets what the cells
// take in memory.
std::optional<DBResultSet::Row> decodeRow(QByteArrayView body, qsizetype& cost)
{
    if (body.size() < 2)
        return std::nullopt;
    const qint16 count = qFromBigEndian<qint16>(body.data());
    DBResultSet::Row row;
    if (count <= 0)
        return row;
    row.reserve(size_t(count));
    // The cells themselves are counted too, so rows made up of NULLs still use up the byte budget.
    cost += qsizetype(count) * qsizetype(sizeof(DBResultSet::Cell));
    qsizetype at = 2;
    for (qint16 i = 0; i < count; ++i) {
        if (body.size() - at < 4)
            return std::nullopt;
        const qint32 length = qFromBigEndian<qint32>(body.data() + at);
        at += 4;
        if (length < 0) {
            row.emplace_back(std::nullopt);
            continue;
        }
        // Compares with the bytes left after the length word, so the slice below stays inside the
        // body.
        if (body.size() - at < length)
            return std::nullopt;
        row.emplace_back(PGWire::valueText(body.sliced(at, length)));
        // Counts UTF-16 units of two bytes: "abc" adds 6, whatever its size on the wire.
        cost += row.back()->size() * qsizetype(sizeof(QChar));
        at += length;
    }
    return row;
}

} // namespace

DBResult<std::vector<DBResultSet>> PostgresDriver::execute(const QString& text)
{
    if (!stream_)
        return notConnected();
    const auto start = std::chrono::steady_clock::now();
    auto sent = send(PGWire::message(QLatin1Char('Q'), PGWire::cstring(text)));
    if (!sent.ok())
        return sent.error();

    std::vector<DBResultSet> results;
    std::optional<DBResultSet> current;
    qsizetype currentCost = 0;
    // An error is held back rather than returned at once, because the server still sends its ready
    // message afterwards and that has to be read first.
    std::optional<QString> pendingError;
    for (;;) {
        auto message = readMessage();
        if (!message.ok())
            return message.error();
        const QByteArrayView body = message.value().body;
        switch (message.value().type) {
        case 'T': {
            // A row description starts a new result set, and the byte budget starts again with it.
            current.emplace();
            currentCost = 0;
            for (const PGColumn& column : PGWire::rowDescription(body))
                current->columns << column.name;
            break;
        }
        case 'D': {
            if (!current) {
                current.emplace();
                currentCost = 0;
            }
            // The limits are tested before decoding, so the last row kept may carry the cost past
            // the budget. Later rows are still read off the stream, which keeps it in step, but
            // are not decoded.
            if (qsizetype(current->rows.size()) >= rowCap_ || currentCost >= byteBudget_) {
                current->truncated = true;
                break;
            }
            auto row = decodeRow(body, currentCost);
            if (!row)
                return dropStream(brokenMessage());
            current->rows.push_back(*std::move(row));
            break;
        }
        case 'C': {
            DBResultSet done = current ? *std::move(current) : DBResultSet {};
            // Moving the value out leaves the optional engaged. Without the reset, a following
            // statement that returns no rows would seem to have a result set under way.
            current.reset();
            done.tag = PGReader(body).cstring();
            // The clock starts once for the whole text, so two statements taking 5 and 7 ms show
            // about 5 and 12.
            done.ms = msSince(start);
            results.push_back(std::move(done));
            break;
        }
        case 'I':
            current.reset();
            break;
        case 'E':
            pendingError = PGWire::errorMessage(body);
            break;
        case 'G':
        case 'W': {
            // COPY FROM STDIN waits for data we never send: refuse it, so
            // the server ends the statement with its error.
            auto refused = send(PGWire::message(QLatin1Char('f'),
                PGWire::cstring(BL::t("MirelTo does not send COPY data", "MirelTo не передаёт данные COPY"))));
            if (!refused.ok())
                return refused.error();
            break;
        }
        case 'Z':
            if (!pendingError)
                return results;
            // With nothing completed the call itself fails. Otherwise the finished results are
            // kept and the error follows them as a one-cell result set; rows of the statement that
            // failed are still in `current` and are dropped.
            if (results.empty())
                return DBError {*pendingError};
            {
                DBResultSet error;
                error.columns = QStringList {QStringLiteral("error")};
                error.rows.push_back({*pendingError});
                error.tag = QStringLiteral("ERROR");
                results.push_back(std::move(error));
            }
            return results;
        default:
            // Notices, parameter changes, COPY TO STDOUT's data and the like.
            break;
        }
    }
}

DBResult<std::vector<DBTreeNode>> PostgresDriver::tree(const QString& filter)
{
    auto listed = execute(catalogQuery);
    if (!listed.ok())
        return listed.error();
    std::vector<DBTreeNode> groups;
    if (listed.value().empty())
        return groups;
    const QLocale locale;
    const QString needle = locale.toLower(filter);
    QHash<QString, size_t> groupOf;
    for (const DBResultSet::Row& row : listed.value().front().rows) {
        if (row.size() < 3 || !row[0] || !row[1])
            continue;
        const QString& schema = *row[0];
        const QString& name = *row[1];
        if (!filter.isEmpty() && !locale.toLower(name).contains(needle))
            continue;
        const auto found = groupOf.constFind(schema);
        // An index equal to the number of groups marks a new schema and is also the place
        // push_back gives it. Indexes are stored because growth of the vector may move the groups.
        size_t index = found == groupOf.cend() ? groups.size() : *found;
        if (index == groups.size()) {
            DBTreeNode group;
            group.id = QStringLiteral("schema:") + schema;
            group.name = schema;
            group.icon = QStringLiteral("folder");
            // Engages the optional list, which the appending and counting below dereference.
            group.children.emplace();
            groups.push_back(std::move(group));
            groupOf.insert(schema, index);
        }
        const bool view = row[2] && row[2]->contains(QStringLiteral("VIEW"));
        DBTreeNode leaf;
        leaf.id = schema + QLatin1Char('.') + name;
        leaf.name = name;
        leaf.icon = view ? QStringLiteral("eye") : QStringLiteral("tablecells");
        leaf.detail = view ? QStringLiteral("view") : QString();
        leaf.query = QStringLiteral("SELECT * FROM ") + quoted(schema) + QLatin1Char('.') + quoted(name)
                   + QStringLiteral(" LIMIT 100;");
        groups[index].children->push_back(std::move(leaf));
    }
    // Counted after the loop, so the number covers the entries that passed the filter.
    for (DBTreeNode& group : groups)
        group.detail = QString::number(group.children->size());
    return groups;
}

} // namespace mirelto
