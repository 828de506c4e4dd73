#pragma once

#include "api/ApiRecords.h"
#include "store/JSONValue.h"

#include <QString>

#include <functional>
#include <set>
#include <vector>

namespace mirelto {

// Which secret fields of a record in a file ("token", "header/<row id>"…)
// had their values set aside when it was written: in the keyring, or only in
// memory without one. A start that cannot fill such a field knows its value
// is gone rather than empty, so it is not sent and its row asks for it again.
namespace ApiKeptSecrets {

// The field of a credential header row.
QString headerField(const QString& rowId);

// Names the fields in the record (a JSON object); none names nothing.
void mark(JSONValue& record, const std::set<QString>& fields);
std::set<QString> read(const JSONValue& record);

// Turns off the header rows whose value was lost: an empty Authorization or
// Cookie would be sent in their place.
void leaveOut(std::vector<ApiPair>& headers, const std::function<bool(const ApiPair&)>& lost);

} // namespace ApiKeptSecrets

} // namespace mirelto
