#pragma once

#include "store/EventRecords.h"
#include "json/JSONValue.h"
#include "store/Wire.h"

#include <optional>
#include <vector>

// Field readings shared by the intake of several kinds of app messages.
namespace mirelto::detail {

// A list-of-objects field: an array whose elements are all objects. Any other
// value, or an array holding anything else, counts as absent.
inline std::optional<JSONArray> objectList(const JSONValue* value)
{
    if (!value || !value->isArray())
        return std::nullopt;
    for (const JSONValue& element : value->toArray()) {
        if (!element.isObject())
            return std::nullopt;
    }
    return value->toArray();
}

// A command or plugin action description; none without a text "name".
inline std::optional<CommandInfo> commandInfo(const JSONValue& element)
{
    const std::optional<QString> name = Wire::textIfGiven(element.find(u"name"));
    if (!name)
        return std::nullopt;
    CommandInfo info;
    info.name = *name;
    info.title = Wire::text(element, u"title", *name);
    info.needsArg = Wire::boolean(element, u"arg");
    return info;
}

inline std::vector<CommandInfo> commandInfos(const JSONValue* value)
{
    std::vector<CommandInfo> result;
    for (const JSONValue& element : objectList(value).value_or(JSONArray{})) {
        if (auto info = commandInfo(element))
            result.push_back(std::move(*info));
    }
    return result;
}

} // namespace mirelto::detail
