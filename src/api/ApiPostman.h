#pragma once

#include "api/ApiCollection.h"
#include "json/JSONValue.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace mirelto {

// Postman Collection Format v2.1 collections and Postman environment files,
// read leniently into the API client's records and written as a small fixed
// subset of the format. Pure functions; nothing here touches files.
namespace ApiPostman {

using Imported = std::variant<ApiCollection, ApiEnvironment>;

// The schema address of the Postman Collection Format v2.1.0.
inline constexpr const char* schema = "https://schema.getpostman.com/json/collection/v2.1.0/collection.json";

// A collection (an object with "item" or "info"), an environment (with a
// "values" list of objects), or none.
std::optional<Imported> load(QByteArrayView bytes);

// The bytes of a collection file or an environment file: pretty JSON with
// sorted keys and "/" unescaped; none when serialisation fails.
std::optional<QByteArray> exportCollection(const ApiCollection& collection);
std::optional<QByteArray> exportEnvironment(const ApiEnvironment& environment);

// The steps of the import.
ApiCollection collection(const JSONObject& top);
// Appends the requests of a list of items, folders flattened into names
// joined by " / ", auth inherited from the folders above.
void walk(const JSONValue& items, const QString& prefix, const std::optional<ApiAuth>& inherited,
          std::vector<ApiRequest>& into);
ApiRequest request(const JSONObject& object, const std::optional<ApiAuth>& inherited);
// None for an auth type this client has no kind for.
std::optional<ApiAuth> auth(const JSONObject& object);
// Key/value rows; `enabledKey` names a member whose boolean decides.
std::vector<ApiPair> pairs(const JSONValue& list, QStringView enabledKey = {});
// A member's value as text: strings as they are, none and null empty, 5 as
// "5", 1.5 as "1.5", true and false as "1" and "0", lists and objects as
// compact JSON.
QString valueText(const JSONValue* value);

// The parts of a URL text as postman-collection splits it (newman reads
// these, not "raw"): protocol, host labels, port, path segments, hash.
struct URLParts {
    std::optional<QString> protocol;
    QStringList host;
    std::optional<QString> port;
    std::optional<QStringList> path;
    std::optional<QString> hash;
};
URLParts urlParts(const QString& raw);

} // namespace ApiPostman
} // namespace mirelto
