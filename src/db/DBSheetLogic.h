#pragma once

#include "db/DBModels.h"

#include <QString>

namespace mirelto::DBSheetLogic {

// The sheet's own default port of a kind: 5432, 0 and 6379.
qint64 defaultPort(DBKind kind);
// A new kind keeps its port unless the port is the old kind's default or 0.
void changeKind(DBConnection& connection, DBKind kind);
// Port and database number as typed: only the characters Unicode counts as
// numbers are kept and read as decimal digits 0 to 9; anything else, an
// empty rest or a value past 64 bits gives 0.
qint64 number(const QString& typed);
// "Edit connection" when the id is saved, otherwise "New connection".
QString title(const std::vector<DBConnection>& saved, const DBConnection& connection);
// The hint of the User field: "default" for Redis, else the login name.
QString userHint(DBKind kind);

} // namespace mirelto::DBSheetLogic
