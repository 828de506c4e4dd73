#pragma once

#include "json/JSONValue.h"

#include <cmath>
#include <optional>
#include <vector>

// Lenient reads of the service's records: a member of another type counts as
// absent.
namespace mirelto::AccountJSON {

// An integer: a finite number without a fraction that a double holds exactly.
inline std::optional<qint64> integerOf(const JSONValue* value)
{
    if (!value || !value->isNumber())
        return std::nullopt;
    const double x = value->toDouble();
    if (!std::isfinite(x) || std::trunc(x) != x || std::fabs(x) > 9007199254740992.0)
        return std::nullopt;
    return qint64(x);
}

inline const JSONValue* stringMember(const JSONValue& record, QStringView key)
{
    const JSONValue* value = record.find(key);
    return value && value->isString() ? value : nullptr;
}

inline QString textOf(const JSONValue& record, QStringView key)
{
    const JSONValue* value = stringMember(record, key);
    return value ? value->toString() : QString();
}

inline bool flagOf(const JSONValue& record, QStringView key)
{
    const JSONValue* value = record.find(key);
    return value && value->isBool() && value->toBool();
}

// The elements of a list member that are objects.
inline std::vector<JSONValue> objectsOf(const JSONValue& record, QStringView key)
{
    std::vector<JSONValue> out;
    const JSONValue* list = record.find(key);
    if (!list || !list->isArray())
        return out;
    for (const JSONValue& element : list->toArray())
        if (element.isObject())
            out.push_back(element);
    return out;
}

// A list member of objects only; anything else, or one element that is not
// an object, counts as an empty list.
inline const JSONArray* strictObjectsOf(const JSONValue& record, QStringView key)
{
    static const JSONArray none;
    const JSONValue* list = record.find(key);
    if (!list || !list->isArray())
        return &none;
    for (const JSONValue& element : list->toArray())
        if (!element.isObject())
            return &none;
    return &list->toArray();
}

} // namespace mirelto::AccountJSON
