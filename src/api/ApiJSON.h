#pragma once

#include "api/ApiRecords.h"
#include "api/RawEnum.h"
#include "json/JSONValue.h"

#include <QString>

#include <type_traits>
#include <utility>
#include <vector>

namespace mirelto {

namespace ApiJSON {

template <typename T>
struct IsList : std::false_type { };
template <typename T>
struct IsList<std::vector<T>> : std::true_type { };

// The member `name` read as a T, or the fallback (made only when needed)
// when it is missing, null, of another JSON type, an enumeration text that
// names no case, a nested record that is not an object, or a list of which
// one element does not read.
template <typename T, typename MakeFallback>
T fieldOr(const JSONObject& object, QStringView name, MakeFallback&& fallback)
{
    const JSONValue* v = object.find(name);
    if (!v)
        return fallback();
    if constexpr (std::is_same_v<T, QString>) {
        return v->isString() ? v->toString() : fallback();
    } else if constexpr (std::is_same_v<T, bool>) {
        return v->isBool() ? v->toBool() : fallback();
    } else if constexpr (std::is_enum_v<T>) {
        if (!v->isString())
            return fallback();
        if (const std::optional<T> e = fromRaw<T>(v->stringView()))
            return *e;
        return fallback();
    } else if constexpr (IsList<T>::value) {
        if (!v->isArray())
            return fallback();
        T out;
        out.reserve(size_t(v->size()));
        for (const JSONValue& element : v->toArray()) {
            auto item = T::value_type::fromJSON(element);
            if (!item)
                return fallback();
            out.push_back(std::move(*item));
        }
        return out;
    } else {
        auto record = T::fromJSON(*v);
        return record ? std::move(*record) : fallback();
    }
}

template <typename T>
T field(const JSONObject& object, QStringView name, T fallback)
{
    return fieldOr<T>(object, name, [&] { return std::move(fallback); });
}

inline QString idField(const JSONObject& object) { return fieldOr<QString>(object, u"id", newRecordId); }

template <typename T>
JSONValue list(const std::vector<T>& items)
{
    JSONArray out;
    out.reserve(items.size());
    for (const T& item : items)
        out.push_back(item.toJSON());
    return JSONValue(std::move(out));
}

} // namespace ApiJSON
} // namespace mirelto
