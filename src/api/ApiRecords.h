#pragma once

#include "api/CheckOp.h"
#include "api/RawEnum.h"
#include "store/JSONValue.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>

namespace mirelto {

// A new record id: a random UUID in its canonical form, upper-case.
// A new random (version 4) UUID in upper-case text, 8-4-4-4-12.
QString newRecordId();

// One key/value row: a query parameter, a header, a form field or a variable.
struct ApiPair {
    QString id;
    QString key;
    // For a file row, the path of the local file whose contents are sent.
    QString value;
    bool enabled = true;
    bool file = false;

    // A new row with a fresh id.
    static ApiPair make(QString key = {}, QString value = {}, bool enabled = true, bool file = false);
    bool isBlank() const { return key.isEmpty() && value.isEmpty(); }

    JSONValue toJSON() const;
    // None only when the value is not an object; every member falls back.
    static std::optional<ApiPair> fromJSON(const JSONValue& value);
    bool operator==(const ApiPair&) const = default;
};

enum class ApiAuthKind { none, bearer, basic, apiKey };
template <>
struct RawValues<ApiAuthKind> {
    static constexpr std::array names = {"none", "bearer", "basic", "apiKey"};
};

// A request's authentication; the fields of every kind are kept at once.
struct ApiAuth {
    ApiAuthKind kind = ApiAuthKind::none;
    QString token;
    QString username;
    QString password;
    QString keyName = QStringLiteral("X-API-Key");
    QString keyValue;
    bool inQuery = false;

    JSONValue toJSON() const;
    static std::optional<ApiAuth> fromJSON(const JSONValue& value);
    bool operator==(const ApiAuth&) const = default;
};

enum class ApiBodyKind { none, json, text, xml, form, multipart };
template <>
struct RawValues<ApiBodyKind> {
    static constexpr std::array names = {"none", "json", "text", "xml", "form", "multipart"};
};
QString apiBodyKindTitle(ApiBodyKind kind);

enum class ApiCheckKind { status, time, header, json, body, validate, schema };
template <>
struct RawValues<ApiCheckKind> {
    static constexpr std::array names = {"status", "time", "header", "json", "body", "validate", "schema"};
};
QString apiCheckKindTitle(ApiCheckKind kind);
// Whether checks of this kind have a path (a header name or a JSON path).
bool apiCheckKindNeedsPath(ApiCheckKind kind);

// One assertion on a response.
struct ApiCheck {
    QString id;
    bool enabled = true;
    ApiCheckKind kind = ApiCheckKind::status;
    QString path;
    CheckOp op = CheckOp::equals;
    QString value;

    static ApiCheck make();
    JSONValue toJSON() const;
    static std::optional<ApiCheck> fromJSON(const JSONValue& value);
    bool operator==(const ApiCheck&) const = default;
};

// Saves a value of a response into a variable.
struct ApiCapture {
    QString id;
    bool enabled = true;
    QString variable;
    // A JSON path into the body, or a header name when fromHeader is set.
    QString path;
    bool fromHeader = false;

    static ApiCapture make();
    JSONValue toJSON() const;
    static std::optional<ApiCapture> fromJSON(const JSONValue& value);
    bool operator==(const ApiCapture&) const = default;
};

// Whether a header carries credentials (Authorization, Proxy-Authorization,
// Cookie; any case, blanks around the name ignored), so its value is kept out
// of plain files.
bool isCredentialHeader(QStringView name);

size_t qHash(const ApiPair& p, size_t seed = 0);
size_t qHash(const ApiAuth& a, size_t seed = 0);
size_t qHash(const ApiCheck& c, size_t seed = 0);
size_t qHash(const ApiCapture& c, size_t seed = 0);

} // namespace mirelto
