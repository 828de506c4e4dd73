/*
 * Makes the driver object that matches a connection's kind; opening it is left to connect().
 */
#include "db/DBDriver.h"

#include "db/PostgresDriver.h"
#include "db/RedisDriver.h"
#include "db/SQLiteDriver.h"

namespace mirelto {

std::unique_ptr<DBDriver> DBDrivers::make(const DBConnection& connection, const QString& password)
{
    switch (connection.kind) {
    case DBKind::sqlite:
        return std::make_unique<SQLiteDriver>(connection.path);
    case DBKind::postgres:
        return std::make_unique<PostgresDriver>(connection, password);
    case DBKind::redis:
        // Leaves the switch for the return below, which also covers a kind outside the enum.
        break;
    }
    return std::make_unique<RedisDriver>(connection, password);
}

} // namespace mirelto
