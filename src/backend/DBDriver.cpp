/*
 * Chooses the driver for a database connection by its kind: SQLite needs just the path, PostgreSQL
 * the whole connection and the password. A kind without a driver gets a substitute that reports
 * errors as results, so callers need no null check.
 */
#include "backend/DBDriver.h"

#include "backend/PostgresDriver.h"
#include "backend/SQLiteDriver.h"
#include "localisation/FeatureStrings.h"

namespace mirelto {

namespace {

// Stands in for a kind whose driver this build does not have yet: every
// operation says so.
class UnavailableDriver : public DBDriver {
public:
    explicit UnavailableDriver(DBKind kind) : kind_(kind) { }

    DBResult<DBDone> connect() override { return failure(); }
    DBResult<std::vector<DBResultSet>> execute(const QString&) override { return failure(); }
    // An empty tree rather than an error; the message comes from connect and execute.
    DBResult<std::vector<DBTreeNode>> tree(const QString&) override { return std::vector<DBTreeNode>{}; }
    void close() override { }
    void cancel() override { }

private:
    DBError failure() const
    {
        // Each kind other than postgres is named Redis here, so a further kind sent to this class
        // needs its own name.
        const QString name = kind_ == DBKind::postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("Redis");
        return {BL::t(L10nText::of("{1} connections are not available in this build yet.", name),
                      L10nText::of("Подключения {1} в этой сборке пока недоступны.", name))};
    }

    DBKind kind_;
};

} // namespace

std::unique_ptr<DBDriver> DBDrivers::make(const DBConnection& connection, const QString& password)
{
    switch (connection.kind) {
    case DBKind::sqlite:
        return std::make_unique<SQLiteDriver>(connection.path);
    case DBKind::postgres:
        return std::make_unique<PostgresDriver>(connection, password);
    // Redis falls through to the substitute below. Having no default label lets the compiler warn
    // about a kind that is not listed.
    case DBKind::redis:
        break;
    }
    return std::make_unique<UnavailableDriver>(connection.kind);
}

} // namespace mirelto
