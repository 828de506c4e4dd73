/*
 * Converts snippets and the connection form to JSON and back. Reading goes through StrictFields,
 * which gathers failures while the fields are read one after another, so one ok() check at the end
 * decides between a complete record and nullopt.
 */
#include "realtime/RealtimeRecords.h"

#include "json/StrictJSON.h"
#include "json/JSONValue.h"

namespace mirelto {

JSONValue RealtimeSnippet::toJSON() const
{
    return JSONValue::object({{"id", id}, {"name", name}, {"text", text}});
}

std::optional<RealtimeSnippet> RealtimeSnippet::fromJSON(const JSONValue& value)
{
    StrictFields f(value);
    // Starts with a freshly made id, which the stored one replaces at once.
    RealtimeSnippet s;
    s.id = f.text(u"id");
    s.name = f.text(u"name");
    s.text = f.text(u"text");
    return f.ok() ? std::optional(std::move(s)) : std::nullopt;
}

std::optional<std::vector<RealtimeSnippet>> RealtimeSnippet::listFromJSON(const JSONValue& value)
{
    return strictList<RealtimeSnippet>(value, &RealtimeSnippet::fromJSON);
}

JSONValue RealtimeState::toJSON() const
{
    return JSONValue::object({{"url", url},
                              {"headers", recordsToJSON(headers)},
                              {"proto", rawValue(proto)},
                              {"autoReconnect", autoReconnect},
                              {"draft", draft}});
}

std::optional<RealtimeState> RealtimeState::fromJSON(const JSONValue& value)
{
    StrictFields f(value);
    RealtimeState s;
    s.url = f.text(u"url");
    const JSONArray& headers = f.array(u"headers");
    const std::optional<RealtimeProtocol> proto = fromRaw<RealtimeProtocol>(f.text(u"proto"));
    // An unknown protocol name is a failure of the whole record, not a fallback to ws. This also
    // guards the dereference of proto after the ok() check.
    if (!proto)
        f.fail();
    s.autoReconnect = f.flag(u"autoReconnect");
    s.draft = f.text(u"draft");
    if (!f.ok())
        return std::nullopt;
    s.proto = *proto;
    // Header rows are less strict than the other fields: if the list cannot be read, the state is
    // kept with no headers at all.
    s.headers = strictList<ApiPair>(JSONValue(headers), &ApiPair::fromJSON).value_or(std::vector<ApiPair>{});
    return s;
}

} // namespace mirelto
