#pragma once

#include "json/JSONValue.h"

#include <QString>

#include <cmath>
#include <optional>
#include <vector>

namespace mirelto {

// Reads the members of one record of a backend file where every key is
// required: a missing member or one of another JSON type spoils the record,
// and ok() then says so. Unknown members are ignored.
class StrictFields {
public:
    explicit StrictFields(const JSONValue& value) : value_(value), ok_(value.isObject()) { }

    bool ok() const { return ok_; }

    QString text(QStringView key)
    {
        const JSONValue* v = member(key);
        if (v && v->isString())
            return v->toString();
        ok_ = false;
        return {};
    }
    double number(QStringView key)
    {
        const JSONValue* v = member(key);
        if (v && v->isNumber())
            return v->toDouble();
        ok_ = false;
        return 0;
    }
    // A number that is whole and fits 64 bits.
    qint64 integer(QStringView key)
    {
        const JSONValue* v = member(key);
        if (v && v->isNumber()) {
            const double d = v->toDouble();
            if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
                return qint64(d);
        }
        ok_ = false;
        return 0;
    }
    bool flag(QStringView key)
    {
        const JSONValue* v = member(key);
        if (v && v->isBool())
            return v->toBool();
        ok_ = false;
        return false;
    }
    // The member as an array; an empty one when it is missing or not an array.
    const JSONArray& array(QStringView key)
    {
        static const JSONArray none;
        const JSONValue* v = member(key);
        if (v && v->isArray())
            return v->toArray();
        ok_ = false;
        return none;
    }
    // Marks the record spoilt from outside (an unknown enumeration value).
    void fail() { ok_ = false; }

private:
    const JSONValue* member(QStringView key) const { return ok_ ? value_.find(key) : nullptr; }

    const JSONValue& value_;
    bool ok_;
};

// Reads a list in which every element must read; one bad element fails the
// whole list.
template <typename T, typename Read>
std::optional<std::vector<T>> strictList(const JSONValue& value, Read read)
{
    if (!value.isArray())
        return std::nullopt;
    std::vector<T> out;
    out.reserve(value.toArray().size());
    for (const JSONValue& item : value.toArray()) {
        std::optional<T> one = read(item);
        if (!one)
            return std::nullopt;
        out.push_back(std::move(*one));
    }
    return out;
}

// A list of records, each written by its toJSON().
template <typename Record>
JSONValue recordsToJSON(const std::vector<Record>& records)
{
    JSONArray items;
    items.reserve(records.size());
    for (const Record& r : records)
        items.push_back(r.toJSON());
    return JSONValue(std::move(items));
}

} // namespace mirelto
