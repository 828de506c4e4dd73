/*
 * Keeps a list of field names inside a record's JSON, written by mark and read back by read, and
 * switches off header rows whose value was lost.
 */
#include "api/ApiKeptSecrets.h"

namespace mirelto {

namespace {

const QString keptKey = QStringLiteral("keptSecrets");

} // namespace

QString ApiKeptSecrets::headerField(const QString& rowId)
{
    return QStringLiteral("header/") + rowId;
}

void ApiKeptSecrets::mark(JSONValue& record, const std::set<QString>& fields)
{
    // With no fields the key is not added, and read gives an empty set for such a record.
    if (fields.empty() || !record.isObject())
        return;
    JSONValue list = JSONValue::array();
    for (const QString& field : fields)
        list.append(field);
    record.insert(keptKey, std::move(list));
}

std::set<QString> ApiKeptSecrets::read(const JSONValue& record)
{
    std::set<QString> out;
    const JSONValue* fields = record.isObject() ? record.find(keptKey) : nullptr;
    if (!fields || !fields->isArray())
        return out;
    for (const JSONValue& field : fields->toArray()) {
        if (field.isString() && !field.toString().isEmpty())
            out.insert(field.toString());
    }
    return out;
}

void ApiKeptSecrets::leaveOut(std::vector<ApiPair>& headers, const std::function<bool(const ApiPair&)>& lost)
{
    for (ApiPair& header : headers) {
        // A header that has a value again stays on; the callback is asked just about enabled,
        // empty rows.
        if (header.enabled && header.value.isEmpty() && lost(header))
            header.enabled = false;
    }
}

} // namespace mirelto
