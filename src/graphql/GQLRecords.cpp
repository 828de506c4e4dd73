/*
 * Converts the editor state, saved queries and history entries to JSON values and back. Each
 * fromJSON pulls its fields through one StrictFields reader and asks ok() once after the last
 * read, so a record comes out whole or as nullopt. The keys toJSON writes are the ones fromJSON
 * requires, so a key renamed or added on one side has to change on the other. The list readers
 * pass fromJSON to strictList, which applies it to the entries.
 */
#include "graphql/GQLRecords.h"

#include "json/StrictJSON.h"
#include "json/JSONValue.h"

namespace mirelto {

JSONValue GQLState::toJSON() const
{
    return JSONValue::object({{"endpoint", endpoint},
                              {"headers", recordsToJSON(headers)},
                              {"query", query},
                              {"variables", variables},
                              {"operationName", operationName}});
}

std::optional<GQLState> GQLState::fromJSON(const JSONValue& value)
{
    StrictFields f(value);
    GQLState s;
    s.endpoint = f.text(u"endpoint");
    // Fetched before the check below, so the key itself is required, while its rows are converted
    // only once the rest has passed.
    const JSONArray& headers = f.array(u"headers");
    s.query = f.text(u"query");
    s.variables = f.text(u"variables");
    s.operationName = f.text(u"operationName");
    if (!f.ok())
        return std::nullopt;
    // Header rows are read leniently: only a row that is not an object
    // empties the list.
    s.headers = strictList<ApiPair>(JSONValue(headers), &ApiPair::fromJSON).value_or(std::vector<ApiPair>{});
    return s;
}

JSONValue GQLSavedQuery::toJSON() const
{
    return JSONValue::object({{"id", id},
                              {"name", name},
                              {"query", query},
                              {"variables", variables},
                              {"operationName", operationName}});
}

std::optional<GQLSavedQuery> GQLSavedQuery::fromJSON(const JSONValue& value)
{
    StrictFields f(value);
    GQLSavedQuery q;
    q.id = f.text(u"id");
    q.name = f.text(u"name");
    q.query = f.text(u"query");
    q.variables = f.text(u"variables");
    q.operationName = f.text(u"operationName");
    // A failed read leaves q partly filled, so it is dropped here instead of being handed out.
    return f.ok() ? std::optional(std::move(q)) : std::nullopt;
}

std::optional<std::vector<GQLSavedQuery>> GQLSavedQuery::listFromJSON(const JSONValue& value)
{
    // An entry that reads as nullopt makes the whole list nullopt, so no shortened list is
    // returned.
    return strictList<GQLSavedQuery>(value, &GQLSavedQuery::fromJSON);
}

JSONValue GQLHistoryEntry::toJSON() const
{
    return JSONValue::object({{"id", id},
                              {"date", date},
                              {"endpoint", endpoint},
                              {"query", query},
                              {"variables", variables},
                              {"operationName", operationName},
                              {"status", status},
                              {"ms", ms}});
}

std::optional<GQLHistoryEntry> GQLHistoryEntry::fromJSON(const JSONValue& value)
{
    StrictFields f(value);
    GQLHistoryEntry e;
    e.id = f.text(u"id");
    e.date = f.number(u"date");
    e.endpoint = f.text(u"endpoint");
    e.query = f.text(u"query");
    e.variables = f.text(u"variables");
    e.operationName = f.text(u"operationName");
    // Zero is a real status here, so a missing key must fail the record and not pass for the
    // default.
    e.status = f.integer(u"status");
    e.ms = f.number(u"ms");
    return f.ok() ? std::optional(std::move(e)) : std::nullopt;
}

std::optional<std::vector<GQLHistoryEntry>> GQLHistoryEntry::listFromJSON(const JSONValue& value)
{
    return strictList<GQLHistoryEntry>(value, &GQLHistoryEntry::fromJSON);
}

} // namespace mirelto
