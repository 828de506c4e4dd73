/*
 * Creates request collections and variable environments under fresh ids and converts both to and
 * from JSON values. The two directions share their key names, so a key renamed in toJSON() has to
 * be renamed in fromJSON() as well, or the old value is no longer found.
 */
#include "api/ApiCollection.h"

#include "api/ApiJSON.h"

namespace mirelto {

using ApiJSON::field;

ApiCollection ApiCollection::make(QString name)
{
    ApiCollection c;
    c.id = newRecordId();
    c.name = std::move(name);
    return c;
}

JSONValue ApiCollection::toJSON() const
{
    return JSONValue::object({{QStringLiteral("id"), id},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("requests"), ApiJSON::list(requests)},
                              {QStringLiteral("variables"), ApiJSON::list(variables)},
                              {QStringLiteral("open"), open}});
}

std::optional<ApiCollection> ApiCollection::fromJSON(const JSONValue& value)
{
    // Only a value that is not an object is refused; the fields below are read one by one, each
    // with its own fallback.
    if (!value.isObject())
        return std::nullopt;
    const JSONObject& o = value.toObject();
    ApiCollection c;
    c.id = ApiJSON::idField(o);
    c.name = field(o, u"name", QString());
    c.requests = field(o, u"requests", std::vector<ApiRequest>());
    c.variables = field(o, u"variables", std::vector<ApiPair>());
    // The fallback matches the default in the struct, so a collection without this key is shown
    // expanded.
    c.open = field(o, u"open", true);
    return c;
}

ApiEnvironment ApiEnvironment::make(QString name)
{
    ApiEnvironment e;
    e.id = newRecordId();
    e.name = std::move(name);
    return e;
}

JSONValue ApiEnvironment::toJSON() const
{
    return JSONValue::object({{QStringLiteral("id"), id},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("variables"), ApiJSON::list(variables)}});
}

std::optional<ApiEnvironment> ApiEnvironment::fromJSON(const JSONValue& value)
{
    // The same rule as for collections: anything but an object gives no environment.
    if (!value.isObject())
        return std::nullopt;
    const JSONObject& o = value.toObject();
    ApiEnvironment e;
    e.id = ApiJSON::idField(o);
    e.name = field(o, u"name", QString());
    e.variables = field(o, u"variables", std::vector<ApiPair>());
    return e;
}

} // namespace mirelto
